// What the game world's screens take from the main archive, under the names the compiled-in
// settings give: the background, loading and touch pictures, the three intro logos, the intro
// and outro menus with their meshes, three layers of one element each, the menu dialog's file
// with its frame pictures and atlases, the pictures of the play screen's toolbar, menubar and
// hint, and the labels and timer overlays of one element each with their meshes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/ui/screens/MenuDialogData.h"
#include "tools/datakit/JpegWriter.h"
#include "tools/datakit/MenuDialogWriter.h"
#include "tools/datakit/Mesh3dxWriter.h"
#include "tools/datakit/OverlayWriter.h"
#include "tools/datakit/PakWriter.h"
#include "tools/datakit/PngWriter.h"
#include "tools/datakit/QuadMesh.h"
#include "tools/datakit/SceneDescriptionWriter.h"

inline constexpr uint32_t kScreenMenuLayers = 3;
inline constexpr const char* kScreenLogos[] = {
    "textures.Desktop/logo_editeur.vestra.1024x768.jpg",
    "textures.Desktop/logo_developpeurs.zirak_pervano.1024x768.jpg",
    "textures.Desktop/logo_collection.zavadez.1024x768.jpg",
};

inline constexpr const char* kScreenDialogFile = "_raw.full.Win32/_menu_dialog.raw";

// A menu dialog's file whose items have no strings, without a click sound.
inline std::vector<uint8_t> ScreenDialogFile(int32_t count = static_cast<int32_t>(MenuDialogFile::kItems))
{
    MenuDialogFile file;
    file.itemStrings.fill(-1);
    file.textBorder = 8.0f;
    file.buttonBorder = 8.0f;
    file.statedCount = count;
    return MenuDialogWriter::Build(file, "Tarvimond");
}

// A 4 x 4 picture of one colour.
inline std::vector<uint8_t> ScreenPicture(uint8_t red)
{
    const Picture picture = Picture::Make(
        4, 4, 3, [red](uint32_t, uint32_t, uint32_t c) { return static_cast<uint8_t>(c == 0 ? red : 0x40); });
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(PngWriter::Build(picture, {}, out, error)) << error;
    return out;
}

inline std::vector<uint8_t> ScreenLogo(uint8_t grey)
{
    const Picture picture = Picture::Make(8, 8, 3, [grey](uint32_t, uint32_t, uint32_t) { return grey; });
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(JpegWriter::Build(picture, {}, out, error)) << error;
    return out;
}

// "_menu_N.raw": the layers rest at scales 1, 1.05 and 1.1 around the screen centre; the last
// one is hidden under the second skip flag.
inline std::vector<uint8_t> ScreenMenuFile(uint16_t version = RAW_HEADER_VERSION)
{
    LayeredDefinition definition;
    definition.elements.resize(kScreenMenuLayers);
    MenuPart menu;
    for (uint32_t i = 0; i < kScreenMenuLayers; ++i)
        menu.layers.push_back(
            {static_cast<int32_t>(i), 0, static_cast<uint8_t>(i == 2), 0, 0.05f * i, 10.0f * i, 5.0f * i});
    menu.offsetX = 512.0f;
    menu.offsetY = 384.0f;
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(SceneDescriptionWriter::AppendHeader(out, "Tarvimond", error, version)) << error;
    EXPECT_TRUE(SceneDescriptionWriter::AppendLayered(out, definition, error)) << error;
    SceneDescriptionWriter::AppendMenu(out, menu);
    return out;
}

inline std::vector<uint8_t> ScreenMenuMesh()
{
    std::vector<QuadSpec> quads;
    for (uint32_t i = 0; i < kScreenMenuLayers; ++i)
        quads.push_back({"textures/menu_layer.png", 0.0f, 0.0f, 1024.0f, 768.0f});
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(Mesh3dxWriter::Build(BuildQuadMesh(quads), 16, out, error)) << error;
    return out;
}

// One element, shown, and one quad of the menu picture.
inline LayeredDefinition ScreenOverlayDefinition()
{
    LayeredDefinition definition;
    definition.elements.push_back({0, 11, 0x01, 0, {512.0f, 384.0f, 0.0f}, 0.0f});
    return definition;
}

inline std::vector<uint8_t> ScreenOverlayMesh()
{
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(Mesh3dxWriter::Build(BuildQuadMesh({{"textures/menu_layer.png", 512.0f, 384.0f, 200.0f, 100.0f}}), 16,
                                     out, error))
        << error;
    return out;
}

// "_labels_0.raw": one label, its text at the middle, wrapped to the dialog's width.
inline std::vector<uint8_t> ScreenLabelsFile()
{
    LabelsFile labels;
    labels.records = {{0, 20, 512.0f, 384.0f, 0.0f, 2}};
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(OverlayWriter::BuildLabels("Tarvimond", ScreenOverlayDefinition(), labels, out, error)) << error;
    return out;
}

// "_timer_0.raw": the text at the top right.
inline std::vector<uint8_t> ScreenTimerFile()
{
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(
        OverlayWriter::BuildTimer("Tarvimond", ScreenOverlayDefinition(), {900.0f, 40.0f, 0.0f, 32.0f}, out, error))
        << error;
    return out;
}

// The elements of the overlays above, which a profile's element total counts.
inline constexpr uint32_t kScreenOverlayElements = 2;

// Every entry but the one named except.
inline void AddScreenData(PakWriter& pak, const std::string& except = "")
{
    const auto add = [&](const std::string& name, std::vector<uint8_t> bytes) {
        if (name != except)
            pak.Add(name, std::move(bytes));
    };
    add("textures/background.png", ScreenPicture(0x10));
    add("textures/loading_small.png", ScreenPicture(0x20));
    add("textures/loading_big.png", ScreenPicture(0x30));
    add("textures/touch.png", ScreenPicture(0x40));
    add("textures/menu_layer.png", ScreenPicture(0x50));
    // The play screen's bands, buttons, hint timer and sprite.
    add("textures.Desktop/toolbar.1024x45.png", ScreenPicture(0x58));
    add("textures.Desktop/menubar.60x768.png", ScreenPicture(0x5c));
    add("textures/buttons.ingame.png", ScreenPicture(0x60));
    add("textures/timer.png", ScreenPicture(0x64));
    add("textures/hint.png", ScreenPicture(0x68));
    for (size_t i = 0; i < std::size(kScreenLogos); ++i)
        add(kScreenLogos[i], ScreenLogo(static_cast<uint8_t>(0x60 + 0x20 * i)));
    add(kScreenDialogFile, ScreenDialogFile());
    for (size_t i = 0; i < std::size(kDialogPictures); ++i)
        add(kDialogPictures[i], ScreenPicture(static_cast<uint8_t>(0x80 + 4 * i)));
    for (int menu = 0; menu < 2; ++menu) {
        const std::string stem = "_raw.full.Win32/_menu_" + std::to_string(menu);
        add(stem + ".raw", ScreenMenuFile());
        add(stem + ".obj.3dx", ScreenMenuMesh());
    }
    add("_raw.full.Win32/_labels_0.raw", ScreenLabelsFile());
    add("_raw.full.Win32/_labels_0.obj.3dx", ScreenOverlayMesh());
    add("_raw.full.Win32/_timer_0.raw", ScreenTimerFile());
    add("_raw.full.Win32/_timer_0.obj.3dx", ScreenOverlayMesh());
}

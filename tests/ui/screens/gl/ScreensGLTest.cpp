// The screens on a real window through each renderer module: the capture drawn back the right
// way up, a logo, the nine parts of a frame, a menu layer at its rest scale and a row of the menu
// dialog, read back pixel by pixel. The window is 320 x 240, a size without a screenshot key: the capture texture is
// the blank one, 512 x 256 for OpenGL's corner copy and 320 x 240 for Direct3D 8's scaled one.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/GameData.h"
#include "core/WideString.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DTexture.h"
#include "tests/support/ModuleGLTest.h"
#include "tests/support/TestFont.h"
#include "tests/ui/screens/MenuData.h"
#include "tests/ui/screens/MenuDialogData.h"
#include "tools/datakit/JpegWriter.h"
#include "tools/datakit/MenuDialogWriter.h"
#include "tools/datakit/PngWriter.h"
#include "ui/screens/MenuDialog.h"
#include "ui/screens/NinePatchFrame.h"
#include "ui/screens/ScreenLayeredMenu.h"
#include "ui/screens/TpxBackground.h"
#include "ui/screens/TpxScreenshot.h"
#include "ui/text/SymbolTable.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
// Opaque, with red 0x33, green 0x66 and blue 0x99: the tests look for this colour where nothing
// may have been drawn.
constexpr uint32_t kClear = 0xFF336699u;

using Pixel = FramePixel;

// Top left, top right, bottom left, bottom right: a picture that shows any flip or turn.
constexpr Pixel kQuarters[4] = {{220, 40, 40}, {40, 200, 60}, {50, 70, 230}, {230, 210, 40}};

// A square picture with one colour to each quarter. Rows count from the top: in a picture of 64,
// the pixel x = 10, y = 40 takes index 2 + 0, the bottom left colour.
Picture Quarters(uint32_t side)
{
    return Picture::Make(side, side, 3, [side](uint32_t x, uint32_t y, uint32_t c) {
        const Pixel& p = kQuarters[(y < side / 2 ? 0 : 2) + (x < side / 2 ? 0 : 1)];
        return static_cast<uint8_t>(c == 0 ? p.r : c == 1 ? p.g : p.b);
    });
}

// A small picture of one colour, so stretching and filtering cannot change what is read back.
Picture Solid(const Pixel& p)
{
    return Picture::Make(16, 16, 3, [p](uint32_t, uint32_t, uint32_t c) {
        return static_cast<uint8_t>(c == 0 ? p.r : c == 1 ? p.g : p.b);
    });
}

std::vector<uint8_t> Png(const Picture& picture)
{
    std::vector<uint8_t> out;
    std::string error;
    // EXPECT rather than ASSERT, because a fatal assertion cannot stand in a function that returns
    // a value.
    EXPECT_TRUE(PngWriter::Build(picture, {}, out, error)) << error;
    return out;
}

class ScreensGLTest : public ModuleGLTest {
protected:
    ScreensGLTest() : ModuleGLTest(u"Screens GL Test", kWidth, kHeight, kClear) {}

    // The centre of each quarter of the window shows that quarter's colour.
    void ExpectQuarters(int tolerance = 3)
    {
        // Index 2 looks at (80, 180), the middle of the bottom left quarter, well away from the
        // seams.
        for (int q = 0; q < 4; ++q)
            ExpectAt(q % 2 ? 3 * kWidth / 4 : kWidth / 4, q < 2 ? kHeight / 4 : 3 * kHeight / 4, kQuarters[q],
                     tolerance);
    }
};

TEST_P(ScreensGLTest, ACaptureIsDrawnBackTheRightWayUp)
{
    // The pattern: a 2 x 2 picture over the whole window, point-sampled.
    C3DTexture* pattern = Engine().CreateTexture(0, TEXTURE_MIN_POINT | TEXTURE_MAG_POINT);
    const Pixel &tl = kQuarters[0], &tr = kQuarters[1], &bl = kQuarters[2], &br = kQuarters[3];
    const uint8_t rows[16] = {uint8_t(bl.r), uint8_t(bl.g), uint8_t(bl.b), 255,
                              uint8_t(br.r), uint8_t(br.g), uint8_t(br.b), 255,
                              uint8_t(tl.r), uint8_t(tl.g), uint8_t(tl.b), 255,
                              uint8_t(tr.r), uint8_t(tr.g), uint8_t(tr.b), 255}; // bottom row first
    ASSERT_EQ(pattern->Create(2, 2, 32, rows, u"pattern"), 0);
    C3DObject* quad = Engine().CreateObject(0x28010, 0x20C29);
    ASSERT_EQ(quad->Create(1, 4, 4), 0);
    quad->Lock();
    quad->SetVertex(0, 0, 0, 0, 0xFFFFFFFFu, 0, 0, 0, 0, 0, 0);
    quad->SetVertex(1, kWidth, 0, 0, 0xFFFFFFFFu, 1, 0, 0, 0, 0, 0);
    quad->SetVertex(2, 0, kHeight, 0, 0xFFFFFFFFu, 0, 1, 0, 0, 0, 0);
    quad->SetVertex(3, kWidth, kHeight, 0, 0xFFFFFFFFu, 1, 1, 0, 0, 0, 0);
    quad->ResetIndices();
    // A strip of four indices makes two triangles, which is why the corners run in zigzag: top
    // left, top right, bottom left, bottom right.
    quad->SetGroup(0, 0, 4, 0, 4, 2, PRIMITIVE_TRIANGLE_STRIP, 1, 0);
    quad->Finalize(true);
    quad->SetTexture(pattern, 0);

    CTpxScreenshot shot(Data());
    ASSERT_EQ(shot.Load(), 0);
    EXPECT_EQ(shot.m_pTexture->m_wWidth, GetParam() == GLModule::OpenGL ? 512 : kWidth);
    ASSERT_EQ(Engine().BeginRender(), 0);
    quad->Render();
    ExpectQuarters();
    // Taken before EndRender, while the pattern is still in the frame being drawn.
    shot.Capture(false, false, false, 0);
    EXPECT_EQ(Engine().EndRender(), 0);

    ASSERT_EQ(Engine().BeginRender(), 0);
    // The new frame starts out clear, so the quarters found next must come from the copy.
    ExpectAt(kWidth / 2, kHeight / 2, {0x33, 0x66, 0x99});
    shot.RenderOpaque();
    ExpectQuarters();
    EXPECT_EQ(Engine().EndRender(), 0);

    // Half way through the fade the copy lies half over the new frame.
    Data()->m_dTimeFactor = 0.5 / 0.075;
    // A factor of 0.5 / 0.075 makes this single Update take 0.5 from the alpha.
    shot.Update();
    ASSERT_EQ(Engine().BeginRender(), 0);
    shot.Render();
    // 0.5 * 255 is cut to 127. The top left red then mixes to 220 * 127 / 255 + 51 * 128 / 255 =
    // 135.
    const float a = 127.0f / 255.0f;
    ExpectAt(kWidth / 4, kHeight / 4,
             {int(std::lround(tl.r * a + 0x33 * (1 - a))), int(std::lround(tl.g * a + 0x66 * (1 - a))),
              int(std::lround(tl.b * a + 0x99 * (1 - a)))});
    EXPECT_EQ(Engine().EndRender(), 0);

    EXPECT_EQ(shot.Unload(), 0);
    quad->SetTexture(nullptr, 0);
    Engine().DestroyObject(quad);
    Engine().DestroyTexture(pattern);
}

TEST_P(ScreensGLTest, ALogoFillsTheScreenTheRightWayUp)
{
    PakWriter pak;
    // Load reads these three besides the logo; their dull greys differ from the four quarter
    // colours, so a mix-up would show.
    pak.Add("textures/background.png", Png(Solid({10, 10, 10})));
    pak.Add("textures/loading_small.png", Png(Solid({20, 20, 20})));
    pak.Add("textures/loading_big.png", Png(Solid({30, 30, 30})));
    std::vector<uint8_t> jpeg;
    std::string error;
    ASSERT_TRUE(JpegWriter::Build(Quarters(64), {}, jpeg, error)) << error;
    pak.Add("textures.Desktop/logo_editeur.vestra.1024x768.jpg", jpeg);
    m_state->UseArchive(pak);
    // Slot 1, since slot 0 is left empty and the test provides no splash screen.
    StrCopyW(m_state->Game().m_awszIntroLogos[1], 32, u"VESTRA");

    CTpxBackground background(Data());
    ASSERT_EQ(background.Load(), 0);
    ASSERT_TRUE(background.IsLogoLoaded());
    ASSERT_EQ(Engine().BeginRender(), 0);
    background.RenderLogo();
    ExpectQuarters(8); // a JPEG
    background.RenderFade(255);
    ExpectAt(kWidth / 4, kHeight / 4, {0, 0, 0});
    EXPECT_EQ(Engine().EndRender(), 0);
    EXPECT_EQ(background.Unload(), 0);
}

TEST_P(ScreensGLTest, AFramesCornersAndEdgesShowTheirOwnPictures)
{
    const Pixel colours[9] = {{200, 0, 0},   {0, 200, 0},  {0, 0, 200},  {200, 200, 0}, {0, 200, 200},
                              {200, 0, 200}, {100, 50, 0}, {0, 100, 50}, {50, 0, 100}};
    C3DTexture* textures[9];
    for (int g = 0; g < 9; ++g) {
        textures[g] = Engine().CreateTexture(1, 0x52);
        const Picture p = Solid(colours[g]);
        std::vector<uint8_t> rgba;
        // The solid picture has three bytes a pixel and Create is told 32 bits, so each pixel gets
        // an alpha of 255.
        for (size_t i = 0; i < p.pixels.size(); i += 3)
            rgba.insert(rgba.end(), {p.pixels[i], p.pixels[i + 1], p.pixels[i + 2], 255});
        ASSERT_EQ(textures[g]->Create(16, 16, 32, rgba.data(), u"part"), 0);
    }
    CNinePatchFrame frame(Data());
    ASSERT_EQ(frame.Create(textures), 0);
    frame.SetSize(200, 120, 20, 0xFFFFFFFFu);
    const CVector3 centre(160, 120, 0);
    frame.SetPosition(&centre);
    ASSERT_EQ(Engine().BeginRender(), 0);
    frame.Render();
    // Frame from (60, 60) to (260, 180), borders 20 wide.
    const int xs[3] = {70, 160, 250}, ys[3] = {70, 120, 170};
    // Pictures go row by row: g = 5 reads (250, 120), the middle of the right border.
    for (int g = 0; g < 9; ++g)
        ExpectAt(xs[g % 3], ys[g / 3], colours[g]);
    ExpectAt(55, 120, {0x33, 0x66, 0x99});
    ExpectAt(160, 185, {0x33, 0x66, 0x99});
    EXPECT_EQ(Engine().EndRender(), 0);
    // The test holds the nine textures and destroys them itself, after the frame that uses them is
    // released.
    frame.Release();
    for (C3DTexture* texture : textures)
        Engine().DestroyTexture(texture);
}

TEST_P(ScreensGLTest, AMenuLayerRestsAtItsScaleAroundTheOffset)
{
    PakWriter pak;
    // The entry name joins the raw folder set by ScreenGameState with the mesh of menu 0, the
    // number given to the menu below.
    pak.Add("_raw.full.Win32/_menu_0.obj.3dx", LayerMesh({"textures/layer.png"}, 160, 120));
    pak.Add("textures/layer.png", Png(Solid({240, 180, 20})));
    m_state->UseArchive(pak);
    MenuPart part;
    part.layers = {{0, 0, 0, 0, 0.5f, 10.0f, 10.0f}};
    part.offsetX = 160;
    part.offsetY = 120;
    BufferStream body(MenuBody(part));
    CScreenLayeredMenu menu(Data(), 0);
    ASSERT_EQ(menu.Load(), 0);
    ASSERT_EQ(menu.LoadFromRaw(&body), 0);
    ASSERT_EQ(menu.Open(), 0);
    ASSERT_EQ(Engine().BeginRender(), 0);
    menu.RenderParallax(false, false);
    // 160 x 120 at 1.5: 240 x 180 around (160, 120).
    for (const auto& [x, y] : {std::pair{45, 120}, std::pair{275, 120}, std::pair{160, 35}, std::pair{160, 205}})
        ExpectAt(x, y, {240, 180, 20});
    // The layer covers x 40 to 280 and y 30 to 210. The points above lie five pixels inside each
    // edge, these five pixels outside, so a size that is off by more than that fails.
    for (const auto& [x, y] : {std::pair{35, 120}, std::pair{285, 120}, std::pair{160, 25}, std::pair{160, 215}})
        ExpectAt(x, y, {0x33, 0x66, 0x99});
    EXPECT_EQ(Engine().EndRender(), 0);
    menu.Close();
    menu.Unload();
}

// The leave-game question on the 320 x 240 window with the test font of 16 x 16, whose glyphs are
// solid: the "Yes" row's button frame spans x 112 to 208 and y 110.3 to 132.3, borders 6 wide,
// its text x 136 to 184 and y 113.3 to 129.3.
TEST_P(ScreensGLTest, ADialogRowShowsItsFrameItsBodyAndItsText)
{
    const Pixel parts[9] = {{200, 0, 0},   {0, 200, 0},  {0, 0, 200},  {200, 200, 0}, {0, 200, 200},
                            {200, 0, 200}, {100, 50, 0}, {0, 100, 50}, {50, 0, 100}};
    PakWriter pak;
    // The first nine pictures are the frame's parts in distinct colours, the others grey, so that
    // a wrong picture cannot pass for a part.
    for (size_t i = 0; i < std::size(kDialogPictures); ++i)
        pak.Add(kDialogPictures[i], Png(Solid(i < 9 ? parts[i] : Pixel{90, 90, 90})));
    m_state->UseArchive(pak);
    GameData& gd = m_state->Game();
    CVorelFont font(Data());
    ASSERT_EQ(MakeTestFont(font), 0);
    gd.m_pFont = &font;
    gd.m_vMenuFontSize = gd.m_vGameFontSize = CVector2(16.0f, 16.0f);
    FillBuiltInSymbols(gd.m_aSymbols);
    std::vector<std::u16string> strings(DIALOG_ITEM_COUNT, u"");
    strings[ITEM_LEAVE_GAME] = u"Leave?";
    strings[ITEM_YES] = u"Yes";
    strings[ITEM_NO] = u"No";
    const TestStringTable table(gd, strings);
    MenuDialogFile file;
    // Item i uses string i, so the ITEM_ indices used above also pick the texts.
    for (size_t i = 0; i < file.itemStrings.size(); ++i)
        file.itemStrings[i] = static_cast<int32_t>(i);
    file.textBorder = file.buttonBorder = 6.0f;
    BufferStream body(MenuDialogWriter::BuildBody(file));
    FakeMenuWorld menu(gd);
    CMenuDialog dialog(Data(), &menu);
    ASSERT_EQ(dialog.LoadFromRaw(&body), 0);
    ASSERT_EQ(dialog.Load(), 0);
    dialog.ShowDialog(DIALOG_LEAVE_GAME);
    dialog.Update();

    ASSERT_EQ(Engine().BeginRender(), 0);
    dialog.Render();
    // Each point lies near the middle of a border corner: x 115 in 112 to 118, y 130 in 126.3 to
    // 132.3.
    const std::pair<int, int> corners[4] = {{115, 113}, {205, 113}, {115, 130}, {205, 130}};
    // k = 0 to 3 maps to parts 0, 2, 6 and 8, the corners of the three by three grid.
    for (int k = 0; k < 4; ++k)
        ExpectAt(corners[k].first, corners[k].second, parts[k < 2 ? 2 * k : 2 * k + 2]);
    // x = 124 lies between the left border, which ends at 118, and the text, which starts at 136,
    // so it shows the frame bare.
    ExpectAt(124, 113, parts[1]);        // upper edge
    ExpectAt(124, 121, parts[4]);        // body
    ExpectAt(196, 130, parts[7]);        // lower edge
    ExpectAt(160, 121, {255, 255, 255}); // text
    ExpectAt(105, 121, {0x33, 0x66, 0x99});
    EXPECT_EQ(Engine().EndRender(), 0);
    dialog.Unload();
    font.Release();
    // The font lives in this test's scope while the game state goes on in the fixture, so the
    // pointer must not stay.
    gd.m_pFont = nullptr;
}

INSTANTIATE_FOR_BOTH_MODULES(ScreensGLTest);

} // namespace

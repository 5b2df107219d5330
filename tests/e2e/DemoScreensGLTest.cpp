// Every screen of the demo as both GL renderer modules present it, on a window of the X display:
// the same script on each, the frame presented at each screen captured and kept as a PNG under
// the build folder (screens/<module>/<screen>.png). No capture is a plain clear, and the two
// modules' captures of a screen agree in structure. Each world's Unload leaves its lists empty.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/DemoPlay.h"
#include "tests/support/PictureCompare.h"
#include "tools/datakit/PngWriter.h"

namespace {

struct Captures {
    std::vector<std::string> order;
    std::map<std::string, Picture> pictures;
};

// The demo played on that module, each screen captured as DemoPlay reaches it.
void CaptureScreens(ScriptedPlayer::Renderer renderer, Captures& captures)
{
    const char* module = ScriptedPlayer::ModuleOf(renderer).name;
    const std::filesystem::path folder = std::filesystem::path(SCREENS_PATH) / module;
    std::filesystem::create_directories(folder);
    DemoPlay play(renderer);
    play.m_fnAt = [&](const std::string& screen) {
        SCOPED_TRACE(std::string(module) + " " + screen);
        std::optional<Picture> picture = play.m_player.CaptureFrame();
        ASSERT_TRUE(picture.has_value()) << "nothing presented";
        std::vector<uint8_t> png;
        std::string error;
        ASSERT_TRUE(PngWriter::Build(*picture, {}, png, error)) << error;
        std::ofstream out(folder / (screen + ".png"), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        captures.order.push_back(screen);
        captures.pictures[screen] = std::move(*picture);
    };
    play.BeginAtLogo();
    if (::testing::Test::HasFatalFailure())
        return;
    play.VisitOptions();
    play.PlayThrough();
    if (::testing::Test::HasFatalFailure())
        return;
    ASSERT_EQ(play.m_demo.Unload(), 0);
    ExpectNoResourcesLeft(play.m_player);
}

TEST(DemoScreensGLTest, BothModulesShowEveryScreenAlike)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display";
    Captures opengl, direct3d8;
    {
        SCOPED_TRACE("the OpenGL module");
        CaptureScreens(ScriptedPlayer::Renderer::OPENGL, opengl);
    }
    {
        SCOPED_TRACE("the Direct3D 8 module");
        CaptureScreens(ScriptedPlayer::Renderer::DIRECT3D8, direct3d8);
    }
    ASSERT_FALSE(opengl.order.empty());
    ASSERT_EQ(opengl.order, direct3d8.order) << "the same script reaches the same screens";
    for (const std::string& screen : opengl.order) {
        SCOPED_TRACE(screen);
        const Picture& a = opengl.pictures[screen];
        const Picture& b = direct3d8.pictures[screen];
        EXPECT_FALSE(IsPlainClear(a)) << "OpenGL";
        EXPECT_FALSE(IsPlainClear(b)) << "Direct3D 8";
        const PictureComparison comparison = ComparePictures(a, b);
        EXPECT_TRUE(comparison.Alike()) << comparison.closeBlocks << " of " << comparison.blocks
                                        << " blocks within 8, the worst " << comparison.worst << " apart";
    }
}

} // namespace

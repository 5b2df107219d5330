// The sliding board on a real window through each renderer module, read back pixel by pixel. The
// window is 320 x 240, so the level's fit zoom is 0.3125: the fixture's 400-unit board covers the
// top-left 125 x 125 pixels in cells of 31.25. The picture is 4 x 4 solid cells; the key pair
// carries cells 6 and 7 in row 1, the blocker cell 2 at column 2 row 0.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "core/MathHelper.h"
#include "core/ModuleRegistry.h"
#include "core/World.h"
#include "core/WorldData.h"
#include "engine/d3d8/3DEngineDX81.h"
#include "engine/opengl/3DEngineGL.h"
#include "engine/render/3DView.h"
#include "game/world/HiddenObjectsWorld.h"
#include "platform/d3d8/D3D8GLBackend.h"
#include "platform/win32/WinWindow.h"
#include "tests/minigames/SlidingBlockFixture.h"
#include "tests/support/FramePixel.h"
#include "tests/support/TestWindow.h"
#include "tools/datakit/PngWriter.h"

namespace {

using namespace sliding;

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr uint32_t kClear = 0xFF336699u;
const FramePixel kClearPixel{0x33, 0x66, 0x99};

FramePixel PictureCell(uint32_t i) { return {static_cast<int>(20 + 14 * i), static_cast<int>(230 - 12 * i), 40}; }

FramePixel Half(const FramePixel& a, const FramePixel& b)
{
    return {(a.r + b.r) / 2, (a.g + b.g) / 2, (a.b + b.b) / 2};
}

enum class Module { OpenGL, Direct3D8 };

class SlidingBlockGLTest : public ::testing::TestWithParam<Module> {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display";
        setenv("SDL_VIDEODRIVER", "x11", 1);
        ResetWindowingState();
        const bool d3d = GetParam() == Module::Direct3D8;
        if (d3d)
            SetD3D8BackendFactory([] { return std::make_unique<D3D8GLBackend>(); });
        m_window = OpenTestWindow(u"Sliding Block GL Test", kWidth, kHeight);
        ASSERT_NE(m_window, nullptr) << SDL_GetError();
        m_world = std::make_unique<CWorld>();
        WorldData* wd = Data();
        SetUpWindowData(wd, &m_math, kWidth, kHeight, kClear);
        if (d3d)
            m_engine = std::make_unique<C3DEngineDX81>(wd);
        else
            m_engine = std::make_unique<C3DEngineGL>(wd);
        wd->m_aModules[MODULE_3D].m_pDescriptor = &g_a3DModuleDescriptors[d3d ? 2 : 4];
        ASSERT_EQ(m_engine->Load(m_window), 0);
        m_loaded = true;
        m_engine->m_pView->BuildProjections();
        m_world->m_p3DEngine = m_engine.get();
        m_state = std::make_unique<ScreenGameState>(wd);

        const Picture picture = Picture::Make(64, 64, 3, [](uint32_t x, uint32_t y, uint32_t c) {
            const FramePixel p = PictureCell((y / 16) * 4 + x / 16);
            return static_cast<uint8_t>(c == 0 ? p.r : c == 1 ? p.g : p.b);
        });
        PakWriter pak;
        std::vector<uint8_t> png;
        std::string error;
        ASSERT_TRUE(PngWriter::Build(picture, {}, png, error)) << error;
        pak.Add("textures/pieces.png", png);
        m_state->UseArchive(pak);
        GameData& gd = m_state->Game();
        m_math.MatrixIdentity(&gd.m_mtxScene);
        gd.m_pGameWorld = &m_game;
        m_game.m_pWorldData->m_wRealWidth = kWidth;
        m_game.m_pWorldData->m_wRealHeight = kHeight;
    }

    void TearDown() override
    {
        if (m_level) {
            m_level->Close();
            m_level->Unload();
            m_level.reset();
        }
        if (m_state)
            m_state->Game().m_pGameWorld = nullptr;
        m_state.reset();
        if (m_world)
            m_world->m_p3DEngine = nullptr;
        if (m_loaded)
            m_engine->Unload();
        m_engine.reset();
        if (m_world)
            Data()->m_pMathHelper = nullptr;
        m_world.reset();
        SetD3D8BackendFactory(nullptr);
        ResetWindowingState();
    }

    WorldData* Data() { return m_world->m_pWorldData; }

    // The fixture's board with no background or buttons drawn, entered.
    CSlidingBlockLevel& MakeLevel()
    {
        SlidingViewPart view = View();
        view.picture = "textures/pieces.png";
        SlidingLevelPart part = LevelPart();
        part.backgroundElement = -1;
        part.buttonElements.fill(-1);
        const Bytes bytes = LevelBytes({view}, part);
        m_level = std::make_unique<CSlidingBlockLevel>(Data(), 0);
        EXPECT_EQ(m_level->Load(), 0);
        m_level->m_nStarCount = 0;
        m_level->m_pStarList.reset();
        BufferStream stream(bytes);
        EXPECT_EQ(m_level->LoadFromRaw(&stream), 0);
        // Element 0 is a background the frame must not show: no element is of that type.
        m_level->m_pElements[0].m_nType = XO;
        GiveQuads(*m_level);
        EXPECT_EQ(m_level->StartPhase(PHASE_ENTER), 0);
        return *m_level;
    }

    FramePixel Read(int x, int y)
    {
        if (GetParam() == Module::OpenGL)
            return ReadGLPixel(x, y, kHeight);
        return ReadD3D8Pixel(static_cast<C3DEngineDX81&>(*m_engine), x, y);
    }

    void ExpectAt(int x, int y, const FramePixel& expected, int tolerance = 4)
    {
        const FramePixel p = Read(x, y);
        EXPECT_NEAR(p.r, expected.r, tolerance) << x << ", " << y;
        EXPECT_NEAR(p.g, expected.g, tolerance) << x << ", " << y;
        EXPECT_NEAR(p.b, expected.b, tolerance) << x << ", " << y;
    }

    HWND m_window = nullptr;
    CMathHelper m_math;
    std::unique_ptr<CWorld> m_world;
    std::unique_ptr<C3DEngine> m_engine;
    std::unique_ptr<ScreenGameState> m_state;
    bool m_loaded = false;
    CHiddenObjectsWorld m_game;
    std::unique_ptr<CSlidingBlockLevel> m_level;
};

TEST_P(SlidingBlockGLTest, TheKeyBlockSlidesOutWhileItFades)
{
    CSlidingBlockLevel& level = MakeLevel();
    ASSERT_NEAR(level.m_fCellWidth, 31.25f, 0.01f);

    // In play: each piece at its cell, the empty cells showing what lies behind.
    ASSERT_EQ(m_engine->BeginRender(), 0);
    level.Render();
    ExpectAt(8, 47, PictureCell(6));
    ExpectAt(40, 47, PictureCell(7));
    ExpectAt(78, 16, PictureCell(2));
    ExpectAt(78, 47, PictureCell(6)); // the blocker's lower piece
    ExpectAt(110, 16, kClearPixel);
    EXPECT_EQ(m_engine->EndRender(), 0);

    // Halfway out to the right at half its alpha: the key's left half cell is empty, the rest
    // half the key over what lies behind; the blocker stays whole.
    level.m_bSolving = 1;
    level.m_fAnimation = 0.5f;
    ASSERT_EQ(m_engine->BeginRender(), 0);
    level.Render();
    ExpectAt(8, 47, kClearPixel);
    ExpectAt(24, 47, Half(PictureCell(6), kClearPixel), 6);
    ExpectAt(56, 47, Half(PictureCell(7), kClearPixel), 6);
    ExpectAt(78, 16, PictureCell(2));
    EXPECT_EQ(m_engine->EndRender(), 0);

    // Finished: the key is gone.
    level.m_bFinished = 1;
    ASSERT_EQ(m_engine->BeginRender(), 0);
    level.Render();
    ExpectAt(24, 47, kClearPixel);
    ExpectAt(56, 47, kClearPixel);
    ExpectAt(78, 47, PictureCell(6));
    EXPECT_EQ(m_engine->EndRender(), 0);
}

INSTANTIATE_TEST_SUITE_P(BothModules, SlidingBlockGLTest, ::testing::Values(Module::OpenGL, Module::Direct3D8),
                         [](const ::testing::TestParamInfo<Module>& info) {
                             return info.param == Module::OpenGL ? "OpenGL" : "Direct3D8";
                         });

} // namespace

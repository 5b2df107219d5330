// The click-and-score level's floating scores on a real window through each renderer module,
// read back pixel by pixel: a gain drawn green, a loss red, each with the test font's solid
// glyphs at 1.5 times the timer's font size, and the counter in the text colour.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "core/DefaultSettingsTexts.h"
#include "core/MathHelper.h"
#include "core/MemoryParameterFile.h"
#include "core/ModuleRegistry.h"
#include "core/World.h"
#include "core/WorldData.h"
#include "engine/d3d8/3DEngineDX81.h"
#include "engine/opengl/3DEngineGL.h"
#include "engine/render/3DView.h"
#include "game/world/HiddenObjectsWorld.h"
#include "minigames/ClickScoreLevel.h"
#include "platform/d3d8/D3D8GLBackend.h"
#include "platform/win32/WinWindow.h"
#include "tests/support/FramePixel.h"
#include "tests/support/TestFont.h"
#include "tests/support/TestWindow.h"
#include "tests/ui/screens/ScreenTestWorld.h"
#include "ui/text/VorelFont.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr uint32_t kClear = 0xFF336699u;

using Pixel = FramePixel;

enum class Module { OpenGL, Direct3D8 };

class ClickScoreGLTest : public ::testing::TestWithParam<Module> {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display";
        setenv("SDL_VIDEODRIVER", "x11", 1);
        ResetWindowingState();
        if (GetParam() == Module::Direct3D8)
            SetD3D8BackendFactory([] { return std::make_unique<D3D8GLBackend>(); });
        m_window = OpenTestWindow(u"Click Score GL Test", kWidth, kHeight);
        ASSERT_NE(m_window, nullptr) << SDL_GetError();
        m_world = std::make_unique<CWorld>();
        WorldData* wd = Data();
        SetUpWindowData(wd, &m_math, kWidth, kHeight, kClear);
        const bool d3d = GetParam() == Module::Direct3D8;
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
        const SettingsText defaults = GetGameDefaultsText();
        m_params = std::make_unique<CMemoryParameterFile>(defaults.m_pData, defaults.m_nSize);
        wd->m_pGameParams = m_params.get();
        GameData& gd = m_state->Game();
        m_font = std::make_unique<CVorelFont>(wd);
        ASSERT_EQ(MakeTestFont(*m_font), 0);
        m_game.m_pMainFont = m_font.get();
        gd.m_pGameWorld = &m_game;
        gd.m_vTimerFontSize = CVector2(16.0f, 16.0f);
        gd.m_nTextColor = 0x00FFFFFFu;
    }

    void TearDown() override
    {
        if (m_state) {
            m_state->Game().m_pGameWorld = nullptr;
            m_game.m_pMainFont = nullptr;
            if (m_font)
                m_font->Release();
            m_font.reset();
            Data()->m_pGameParams = nullptr;
        }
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

    Pixel Read(int x, int y)
    {
        if (GetParam() == Module::OpenGL)
            return ReadGLPixel(x, y, kHeight);
        return ReadD3D8Pixel(static_cast<C3DEngineDX81&>(*m_engine), x, y);
    }

    void ExpectAt(int x, int y, const Pixel& expected, int tolerance = 3)
    {
        const Pixel p = Read(x, y);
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
    std::unique_ptr<CMemoryParameterFile> m_params;
    std::unique_ptr<CVorelFont> m_font;
    CHiddenObjectsWorld m_game;
};

// "+10" from (40, 40) and "-5" from (40, 140), glyphs 24 x 24 at 1.5 x 16; the counter "0/30"
// centred on (240, 40) at 16 x 16. Items at the start of their life are opaque.
TEST_P(ClickScoreGLTest, GainsGreenLossesRedAndTheCounter)
{
    CClickScoreLevel level(Data(), 0);
    ASSERT_EQ(level.Load(), 0);
    level.m_nViewCount = 1;
    ASSERT_EQ(level.CreateViews(), 0);
    static_cast<CClickScoreView*>(level.GetView(0))->m_nTargetScore = 30;
    level.m_vCounterPosition = CVector3(240.0f, 40.0f, 0.0f);
    level.m_listScoreItems = {{1.0f, 1.0f, {40.0f, 40.0f, 0.0f}, 10},
                              {1.0f, 1.0f, {40.0f, 140.0f, 0.0f}, -5},
                              {1.0f, 1.0f, {200.0f, 140.0f, 0.0f}, 0}};

    ASSERT_EQ(m_engine->BeginRender(), 0);
    level.Render();
    ExpectAt(52, 52, {0, 255, 0});      // in the '+'
    ExpectAt(100, 52, {0, 255, 0});     // in the '0'
    ExpectAt(52, 152, {255, 0, 0});     // in the '-'
    ExpectAt(76, 152, {255, 0, 0});     // in the '5'
    ExpectAt(212, 152, {51, 102, 153}); // an item worth nothing is not drawn
    ExpectAt(240, 40, {255, 255, 255}); // the counter's middle
    ExpectAt(160, 100, {51, 102, 153});
    m_engine->EndRender();
    level.Unload();
}

// Half its life gone, an item is drawn half transparent, over its shadow (black, as transparent),
// and 4 units higher.
TEST_P(ClickScoreGLTest, AnItemFadesWithItsLife)
{
    CClickScoreLevel level(Data(), 0);
    ASSERT_EQ(level.Load(), 0);
    level.m_nViewCount = 1;
    ASSERT_EQ(level.CreateViews(), 0);
    level.m_vCounterPosition = CVector3(-100.0f, -100.0f, 0.0f);
    level.m_listScoreItems = {{0.5f, 1.0f, {40.0f, 52.0f, 0.0f}, 10}};
    ASSERT_EQ(m_engine->BeginRender(), 0);
    level.Render();
    // The clear colour halved by the shadow, then halved again under half of the green.
    ExpectAt(52, 52, {13, 153, 38}, 4);
    // Moved up by (1 - 0.5) x 16 x 0.5: the glyph spans y 48 to 72.
    ExpectAt(52, 49, {25, 178, 76}, 4);
    ExpectAt(52, 78, {51, 102, 153});
    m_engine->EndRender();
    level.Unload();
}

INSTANTIATE_TEST_SUITE_P(BothModules, ClickScoreGLTest, ::testing::Values(Module::OpenGL, Module::Direct3D8),
                         [](const ::testing::TestParamInfo<Module>& info) {
                             return info.param == Module::OpenGL ? "OpenGL" : "Direct3D8";
                         });

} // namespace

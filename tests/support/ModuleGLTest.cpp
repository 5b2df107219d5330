/*
 * Prepares a window and a renderer module for tests that run once per module, and clears both away
 * afterwards. ModuleWindowTest handles the window and the Direct3D 8 back end; ModuleGLTest adds
 * the world, the loaded engine and the game state on top, and takes them down before the window
 * goes. Pixels are read back through the module under test.
 */
#include "tests/support/ModuleGLTest.h"

#include <SDL.h>

#include <cstdlib>

#include "core/ModuleRegistry.h"
#include "engine/d3d8/3DEngineDX81.h"
#include "engine/opengl/3DEngineGL.h"
#include "engine/render/3DView.h"
#include "platform/d3d8/D3D8GLBackend.h"
#include "platform/win32/WinWindow.h"
#include "tests/support/TestFont.h"
#include "tests/support/TestWindow.h"

std::string GLModuleName(const ::testing::TestParamInfo<GLModule>& info)
{
    return info.param == GLModule::OpenGL ? "OpenGL" : "Direct3D8";
}

ModuleWindowTest::ModuleWindowTest(const char16_t* windowName, int width, int height)
    : m_width(width), m_height(height), m_windowName(windowName)
{
}

void ModuleWindowTest::SetUp()
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display";
    // Set before the window is opened, as SDL reads it when its video starts.
    setenv("SDL_VIDEODRIVER", "x11", 1);
    ResetWindowingState();
    if (Direct3D8())
        SetD3D8BackendFactory([] { return std::make_unique<D3D8GLBackend>(); });
    m_window = OpenTestWindow(m_windowName, m_width, m_height);
    ASSERT_NE(m_window, nullptr) << SDL_GetError();
}

void ModuleWindowTest::TearDown()
{
    if (m_window)
        DestroyWindow(m_window);
    m_window = nullptr;
    SetD3D8BackendFactory(nullptr);
    ResetWindowingState();
}

// Returns a pointer to a function that takes a CWorld* and gives a RESULT.
RESULT (*ModuleWindowTest::Registration() const)(CWorld*)
{
    return Direct3D8() ? &Register3DModuleDX81 : &Register3DModuleGL;
}

FramePixel ModuleWindowTest::Read(C3DEngine& engine, int x, int y) const
{
    // The cast holds only for an engine made for this same parameter.
    if (Direct3D8())
        return ReadD3D8Pixel(static_cast<C3DEngineDX81&>(engine), x, y);
    return ReadGLPixel(x, y, m_height);
}

ModuleGLTest::ModuleGLTest(const char16_t* windowName, int width, int height, uint32_t clearColor, int tolerance)
    : ModuleWindowTest(windowName, width, height), m_clearColor(clearColor), m_tolerance(tolerance)
{
}

void ModuleGLTest::SetUp()
{
    ModuleWindowTest::SetUp();
    // A skip or failed assertion in the base returns from the base's SetUp only, so it has to be
    // checked here.
    if (IsSkipped() || HasFatalFailure())
        return;
    m_world = std::make_unique<CWorld>();
    WorldData* wd = Data();
    SetUpWindowData(wd, &m_math, m_width, m_height, m_clearColor);
    if (Direct3D8())
        m_engine = std::make_unique<C3DEngineDX81>(wd);
    else
        m_engine = std::make_unique<C3DEngineGL>(wd);
    wd->m_aModules[MODULE_3D].m_pDescriptor = &g_a3DModuleDescriptors[DescriptorRow()];
    ASSERT_EQ(m_engine->Load(m_window), 0);
    // Reached only when Load succeeded; TearDown unloads on this flag.
    m_loaded = true;
    m_engine->m_pView->BuildProjections();
    m_world->m_p3DEngine = m_engine.get();
    m_state = std::make_unique<ScreenGameState>(wd);
}

// Also runs after a SetUp that stopped halfway, hence the checks for what was never made.
void ModuleGLTest::TearDown()
{
    if (m_font)
        m_font->Release();
    m_font.reset();
    m_state.reset();
    // The engine is destroyed before the world, which must not keep a pointer to it.
    if (m_world)
        m_world->m_p3DEngine = nullptr;
    if (m_loaded)
        m_engine->Unload();
    m_loaded = false;
    m_engine.reset();
    if (m_world)
        Data()->m_pMathHelper = nullptr;
    m_world.reset();
    ModuleWindowTest::TearDown();
}

RESULT ModuleGLTest::LoadFont()
{
    m_font = std::make_unique<CVorelFont>(Data());
    return MakeTestFont(*m_font);
}

void ModuleGLTest::ExpectAt(int x, int y, const FramePixel& expected, int tolerance)
{
    const FramePixel p = Read(x, y);
    // EXPECT goes on after a miss, so one probe reports all three channels.
    EXPECT_NEAR(p.r, expected.r, tolerance) << x << ", " << y;
    EXPECT_NEAR(p.g, expected.g, tolerance) << x << ", " << y;
    EXPECT_NEAR(p.b, expected.b, tolerance) << x << ", " << y;
}

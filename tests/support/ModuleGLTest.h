// The tests that draw through either renderer module on a window of the X display, the module
// chosen by the test's parameter: the window, the Direct3D 8 module's GL back end, the module
// loaded on a world of its own, and the pixels of the frame being drawn read back through it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "core/MathHelper.h"
#include "core/Result.h"
#include "core/World.h"
#include "core/WorldData.h"
#include "engine/render/3DEngine.h"
#include "platform/win32/WinTypes.h"
#include "tests/support/FramePixel.h"
#include "tests/ui/screens/ScreenTestWorld.h"
#include "ui/text/VorelFont.h"

enum class GLModule { OpenGL, Direct3D8 };

// "OpenGL" or "Direct3D8", the instances' names.
std::string GLModuleName(const ::testing::TestParamInfo<GLModule>& info);

#define INSTANTIATE_FOR_BOTH_MODULES(suite)                                                                            \
    INSTANTIATE_TEST_SUITE_P(BothModules, suite, ::testing::Values(GLModule::OpenGL, GLModule::Direct3D8), GLModuleName)

// A shown window of width x height for the module of the parameter, with the Direct3D 8 module
// on its GL back end; the test is skipped without a display. For tests whose world loads the
// module itself.
class ModuleWindowTest : public ::testing::TestWithParam<GLModule> {
protected:
    ModuleWindowTest(const char16_t* windowName, int width, int height);

    void SetUp() override;
    void TearDown() override;

    bool Direct3D8() const { return GetParam() == GLModule::Direct3D8; }
    // The module's registration and its row of the 3D module descriptors.
    RESULT (*Registration() const)(CWorld*);
    int DescriptorRow() const { return Direct3D8() ? 2 : 4; }

    // What the frame that engine is drawing holds at (x, y), from the top.
    FramePixel Read(C3DEngine& engine, int x, int y) const;

    const int m_width, m_height;
    HWND m_window = nullptr;

private:
    const char16_t* m_windowName;
};

// Over that window, the module loaded on a world of its own cleared to clearColor, its
// projections built, and the screens' game state with the compiled-in game settings; the test
// font on request. ExpectAt's tolerance is the fixture's unless a probe gives its own.
class ModuleGLTest : public ModuleWindowTest {
protected:
    ModuleGLTest(const char16_t* windowName, int width, int height, uint32_t clearColor, int tolerance = 3);

    void SetUp() override;
    // Releases the font and unloads the module: what a test built on them goes first.
    void TearDown() override;

    WorldData* Data() { return m_world->m_pWorldData; }
    C3DEngine& Engine() { return *m_engine; }

    // The test font on this world's module, released before the module unloads; then Font().
    RESULT LoadFont();
    CVorelFont& Font() { return *m_font; }

    using ModuleWindowTest::Read;
    FramePixel Read(int x, int y) { return Read(*m_engine, x, y); }
    void ExpectAt(int x, int y, const FramePixel& expected) { ExpectAt(x, y, expected, m_tolerance); }
    void ExpectAt(int x, int y, const FramePixel& expected, int tolerance);

    CMathHelper m_math;
    std::unique_ptr<CWorld> m_world;
    std::unique_ptr<C3DEngine> m_engine;
    std::unique_ptr<ScreenGameState> m_state;

private:
    const uint32_t m_clearColor;
    const int m_tolerance;
    std::unique_ptr<CVorelFont> m_font;
    bool m_loaded = false;
};

// A whole start of the shell on the X display with the real OpenGL module, chosen in the settings
// dialog: it loads on the main window, presents frames, keeps presenting across the full-screen
// switch there and back, and is released at the end.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/ModuleRegistry.h"
#include "core/SelectPlatform.h"
#include "engine/opengl/3DEngineGL.h"
#include "platform/win32/WinDialog.h"
#include "platform/win32/WinMessage.h"
#include "platform/win32/WinNative.h"
#include "tests/app/ShellFixture.h"
#include "tools/datakit/SettingsTextWriter.h"

namespace {

class ShellOpenGLTest : public ShellTest {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display";
        // Replaces any driver already set in the environment, so that SDL opens its windows on the
        // X display that was just checked for. It is set before the base fixture's set-up.
        setenv("SDL_VIDEODRIVER", "x11", 1);
        ShellTest::SetUp();
    }
    bool UseHeadlessWindows() const override { return false; }

    // The module chosen in the dialog, windowed, with the extra engine keys given.
    void StartWithTheModule(SettingsTextWriter& writer)
    {
        WriteArchive();
        // One registration only, in static storage, so the list outlives this call and is still
        // there when Run starts the shell.
        static constexpr ModuleRegistrationFunc kModules[] = {&Register3DModuleGL};
        SetModuleRegistrations(kModules);
        writer.Section("WORLD");
        writer.Key("ASK_ME_ON_START", "1");
        // The text is taken from the writer here, so a test must add its own sections and keys
        // before calling this method; later ones would not reach the run.
        UseTexts(writer.Text(), {});
        m_dialog = std::make_unique<ScriptedDialogBackend>(
            std::vector<DialogAction>{DialogAction::Select(IDC_3D_MODULE, 0), DialogAction::Click(IDOK)});
        SetDialogBackend(m_dialog.get());
        m_shiftDown = true; // windowed
    }

    void TearDown() override
    {
        // The backend was set as a bare pointer to m_dialog's object, so it is cleared while that
        // object still lives; the member goes only with the fixture.
        SetDialogBackend(nullptr);
        ShellTest::TearDown();
    }

    std::unique_ptr<ScriptedDialogBackend> m_dialog;
};

TEST_F(ShellOpenGLTest, ModuleChosenInTheDialogPresentsFrames)
{
    SettingsTextWriter writer;
    StartWithTheModule(writer);
    SetWorldFactory(&MakeTestWorld);

    std::u16string moduleName;
    bool deviceCurrent = false;
    bool contextLive = false;
    // The callback stays in the global g_run and holds references to these locals, so they must
    // outlive Run. The device and the context are looked at inside a frame, while they are in use,
    // and checked after the run.
    g_run.onFrame = [&](CHiddenObjectsWorld& world, int frame) {
        WorldData* wd = world.m_pWorldData;
        if (frame == 2) {
            const ModuleDescriptor* descriptor = wd->m_aModules[MODULE_3D].m_pDescriptor;
            moduleName = descriptor ? descriptor->m_szLongName : u"";
            const auto* device = static_cast<const C3DDeviceGL*>(wd->m_p3DDevice);
            deviceCurrent = device && device->m_hRC && device->m_hWnd == wd->m_hWnd;
            // glGetString gives null when no context is current on the thread.
            contextLive = glGetString(GL_VERSION) != nullptr;
        }
        if (frame == 6)
            PostQuitMessage(0);
    };

    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_GE(g_run.frames, 6);
    EXPECT_EQ(moduleName, u"OpenGL 1.2");
    EXPECT_TRUE(deviceCurrent);
    EXPECT_TRUE(contextLive);
    EXPECT_EQ(g_run.unloads, 1);
}

// What the back buffer holds right after each frame's clear, by frame; the frame is presented
// right after Render.
struct ClearProbe {
    // -1 lies outside the 0 to 255 of a byte read back, so a probe that was never filled cannot
    // pass for black or for the clear colour.
    int r = -1, g = -1, b = -1;
    bool contextOnWindow = false;
};
// Global because the factory makes the world without arguments; this is how its readings reach the
// test body. A test clears it first, so that no reading is left from an earlier run.
std::map<int, ClearProbe> g_probes;

class ProbingWorld : public TestWorld {
public:
    void Render() override
    {
        // The base class renders first, then one pixel is read at the middle of the virtual size,
        // (512, 384) for 1024 by 768. It must be read before the frame is presented, since a swap
        // leaves the back buffer's contents undefined.
        TestWorld::Render();
        const WorldData* wd = m_pWorldData;
        unsigned char rgba[4] = {};
        glReadPixels(wd->m_wVirtualWidth / 2, wd->m_wVirtualHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        const auto* device = static_cast<const C3DDeviceGL*>(wd->m_p3DDevice);
        g_probes[g_run.frames] =
            ClearProbe{rgba[0], rgba[1], rgba[2], device && device->m_hRC && device->m_hWnd == wd->m_hWnd};
    }
};

CHiddenObjectsWorld* MakeProbingWorld() { return new ProbingWorld(); }

struct WindowState {
    bool fullscreen = false;
    bool nativeFullscreen = false;
    RECT client{};
    RECT outer{};
};

WindowState StateOf(const CHiddenObjectsWorld& world)
{
    WindowState state;
    const HWND hwnd = world.m_pWindow->hWnd;
    state.fullscreen = world.m_pWorldData->m_bFullscreen != 0;
    GetClientRect(hwnd, &state.client);
    GetWindowRect(hwnd, &state.outer);
    SDL_Window* native = GetNativeWindow(hwnd);
    // SDL's desktop full-screen flag includes the bit of plain full screen, so either kind makes
    // this true. No native window counts as not full screen.
    state.nativeFullscreen = native && (SDL_GetWindowFlags(native) & SDL_WINDOW_FULLSCREEN_DESKTOP);
    return state;
}

TEST_F(ShellOpenGLTest, FramesKeepComingInTheClearColourAcrossAltEnterAndBack)
{
    SettingsTextWriter writer;
    writer.Section("LIGHT");
    writer.Key("COLOR_CLEAR_A", "255");
    writer.Key("COLOR_CLEAR_R", "40");
    writer.Key("COLOR_CLEAR_G", "160");
    writer.Key("COLOR_CLEAR_B", "90");
    StartWithTheModule(writer);
    SetWorldFactory(&MakeProbingWorld);
    g_probes.clear();

    WindowState first, switched, back;
    // Each switch takes three frames: AltEnterKey with true, then with false, and the state read
    // on the frame after, so 3, 4, 5 to go and 6, 7, 8 to come back. The quit waits until frame
    // 10, which leaves frame 9 to be drawn after the last reading.
    g_run.onFrame = [&](CHiddenObjectsWorld& world, int frame) {
        switch (frame) {
        case 2:
            first = StateOf(world);
            break;
        case 3:
            AltEnterKey(world.m_pWindow->hWnd, true);
            break;
        case 4:
            AltEnterKey(world.m_pWindow->hWnd, false);
            break;
        case 5:
            switched = StateOf(world);
            break;
        case 6:
            AltEnterKey(world.m_pWindow->hWnd, true);
            break;
        case 7:
            AltEnterKey(world.m_pWindow->hWnd, false);
            break;
        case 8:
            back = StateOf(world);
            break;
        case 10:
            PostQuitMessage(0);
            break;
        default:
            break;
        }
    };

    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(m_boxes.empty());
    ASSERT_GE(g_run.frames, 10);

    // Before, between and after the switches every frame is cleared on the context that is
    // current on the window of the moment.
    for (const int frame : {2, 3, 4, 5, 6, 7, 8, 9}) {
        SCOPED_TRACE(frame);
        // Checked first because operator[] would add a default probe for a missing frame.
        ASSERT_EQ(g_probes.count(frame), 1u);
        const ClearProbe& probe = g_probes[frame];
        EXPECT_TRUE(probe.contextOnWindow);
        // The three channels are set far apart, so two of them swapped would show; red passes from
        // 38 to 42.
        EXPECT_NEAR(probe.r, 40, 2);
        EXPECT_NEAR(probe.g, 160, 2);
        EXPECT_NEAR(probe.b, 90, 2);
    }

    EXPECT_FALSE(first.fullscreen);
    EXPECT_FALSE(first.nativeFullscreen);
    EXPECT_TRUE(switched.fullscreen);
    EXPECT_TRUE(switched.nativeFullscreen);
    // The state after the way back is held against the first one, not against fixed numbers, so
    // the start size is free to change. A client rectangle starts at 0, 0, so right and bottom are
    // its size; the outer left and top give the position.
    EXPECT_EQ(back.fullscreen, first.fullscreen);
    EXPECT_EQ(back.nativeFullscreen, first.nativeFullscreen);
    EXPECT_EQ(back.client.right, first.client.right);
    EXPECT_EQ(back.client.bottom, first.client.bottom);
    EXPECT_EQ(back.outer.left, first.outer.left);
    EXPECT_EQ(back.outer.top, first.outer.top);
    // One unload for the whole run, so neither switch may add one of its own.
    EXPECT_EQ(g_run.unloads, 1);
}

} // namespace

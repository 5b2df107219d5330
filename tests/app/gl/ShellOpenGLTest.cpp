// A whole start of the shell on the X display with the real OpenGL module, chosen in the settings
// dialog: it loads on the main window, presents frames and is released at the end.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/ModuleRegistry.h"
#include "core/SelectPlatform.h"
#include "engine/opengl/3DEngineGL.h"
#include "platform/win32/WinDialog.h"
#include "platform/win32/WinMessage.h"
#include "tests/app/ShellFixture.h"
#include "tools/datakit/SettingsTextWriter.h"

namespace {

class ShellOpenGLTest : public ShellTest {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display";
        setenv("SDL_VIDEODRIVER", "x11", 1);
        ShellTest::SetUp();
    }
    bool UseHeadlessWindows() const override { return false; }
};

TEST_F(ShellOpenGLTest, ModuleChosenInTheDialogPresentsFrames)
{
    WriteArchive();
    static constexpr ModuleRegistrationFunc kModules[] = {&Register3DModuleGL};
    SetModuleRegistrations(kModules);
    SetWorldFactory(&MakeTestWorld);
    SettingsTextWriter writer;
    writer.Section("WORLD");
    writer.Key("ASK_ME_ON_START", "1");
    UseTexts(writer.Text(), {});
    ScriptedDialogBackend dialog({DialogAction::Select(IDC_3D_MODULE, 0), DialogAction::Click(IDOK)});
    SetDialogBackend(&dialog);
    m_shiftDown = true; // windowed

    std::u16string moduleName;
    bool deviceCurrent = false;
    bool contextLive = false;
    g_run.onFrame = [&](CHiddenObjectsWorld& world, int frame) {
        WorldData* wd = world.m_pWorldData;
        if (frame == 2) {
            const ModuleDescriptor* descriptor = wd->m_aModules[MODULE_3D].m_pDescriptor;
            moduleName = descriptor ? descriptor->m_szLongName : u"";
            const auto* device = static_cast<const C3DDeviceGL*>(wd->m_p3DDevice);
            deviceCurrent = device && device->m_hRC && device->m_hWnd == wd->m_hWnd;
            contextLive = glGetString(GL_VERSION) != nullptr;
        }
        if (frame == 6)
            PostQuitMessage(0);
    };

    EXPECT_EQ(Run(), 0);
    SetDialogBackend(nullptr);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_GE(g_run.frames, 6);
    EXPECT_EQ(moduleName, u"OpenGL 1.2");
    EXPECT_TRUE(deviceCurrent);
    EXPECT_TRUE(contextLive);
    EXPECT_EQ(g_run.unloads, 1);
}

} // namespace

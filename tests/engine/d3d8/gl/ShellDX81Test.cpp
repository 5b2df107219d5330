// A whole start of the shell on the X display with the program's own module list and the default
// module choice, which is this module: it loads windowed on the main window and presents frames
// cleared to the clear colour, through Alt+Enter to full screen and back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "core/ModuleRegistry.h"
#include "engine/d3d8/3DEngineDX81.h"
#include "platform/d3d8/D3DX8.h"
#include "tests/app/ShellFixture.h"
#include "tools/datakit/SettingsTextWriter.h"

namespace {

struct ClearProbe {
    int r = -1, g = -1, b = -1;
    bool deviceOnWindow = false;
};
std::map<int, ClearProbe> g_probes;

// Reads the middle of the back buffer after the frame's drawing, before it is presented.
class ProbingWorld : public TestWorld {
public:
    void Render() override
    {
        TestWorld::Render();
        const WorldData* wd = m_pWorldData;
        const auto* device = static_cast<const C3DDeviceDX81*>(wd->m_p3DDevice);
        ClearProbe probe;
        IDirect3DSurface8* back = nullptr;
        if (device && device->m_pDevice && SUCCEEDED(device->m_pDevice->GetRenderTarget(&back))) {
            D3DLOCKED_RECT locked{};
            if (SUCCEEDED(back->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
                const auto* row = static_cast<const uint8_t*>(locked.pBits) + (back->Height() / 2) * locked.Pitch;
                const D3DCOLOR c =
                    D3DXReadTexel(back->Format(), row + (back->Width() / 2) * D3DXBytesPerTexel(back->Format()));
                probe.r = int((c >> 16) & 0xFF);
                probe.g = int((c >> 8) & 0xFF);
                probe.b = int(c & 0xFF);
                back->UnlockRect();
            }
            back->Release();
            probe.deviceOnWindow =
                device->m_hWnd == wd->m_hWnd && device->m_pDevice->PresentParameters().hDeviceWindow == wd->m_hWnd;
        }
        g_probes[g_run.frames] = probe;
    }
};

CHiddenObjectsWorld* MakeProbingWorld() { return new ProbingWorld(); }

class ShellDX81Test : public ShellTest {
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

TEST_F(ShellDX81Test, TheDefaultStartPresentsFramesInTheClearColourAcrossAltEnterAndBack)
{
    WriteArchive();
    SettingsTextWriter writer;
    writer.Section("LIGHT");
    writer.Key("COLOR_CLEAR_A", "255");
    writer.Key("COLOR_CLEAR_R", "40");
    writer.Key("COLOR_CLEAR_G", "160");
    writer.Key("COLOR_CLEAR_B", "90");
    UseTexts(writer.Text(), {});
    SetWorldFactory(&MakeProbingWorld);
    m_shiftDown = true; // windowed
    g_probes.clear();

    // Each phase lasts until it has drawn a frame (a new full-screen window may not have the focus
    // at once, and a lost device draws nothing), so a slow machine gets more frames, not a failure.
    enum Phase { Windowed, FullScreen, Back, Done };
    const char* const names[] = {"windowed", "full screen", "back"};
    std::u16string moduleName;
    std::map<int, Phase> phaseOf;
    Phase phase = Windowed;
    int switchedAt = 0;
    auto phaseDrew = [&](Phase current) {
        for (const auto& [frame, probe] : g_probes) {
            const auto found = phaseOf.find(frame);
            if (found != phaseOf.end() && found->second == current)
                return true;
        }
        return false;
    };
    g_run.onFrame = [&](CHiddenObjectsWorld& world, int frame) {
        const bool fullscreen = world.m_pWorldData->m_bFullscreen != 0;
        if (frame == 2) {
            const ModuleDescriptor* descriptor = world.m_pWorldData->m_aModules[MODULE_3D].m_pDescriptor;
            moduleName = descriptor ? descriptor->m_szLongName : u"";
        }
        if (switchedAt != 0 && frame == switchedAt + 1) {
            AltEnterKey(world.m_pWindow->hWnd, false);
            return;
        }
        const bool settled = switchedAt == 0 || (fullscreen == (phase == FullScreen) && frame > switchedAt + 1);
        if (settled)
            phaseOf[frame] = phase;
        if (phase != Done && (phaseDrew(phase) || frame - switchedAt > 300)) {
            if (phase == Back) {
                phase = Done;
                PostQuitMessage(0);
                return;
            }
            phase = phase == Windowed ? FullScreen : Back;
            switchedAt = frame;
            AltEnterKey(world.m_pWindow->hWnd, true);
        }
    };

    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(phase, Done);
    EXPECT_EQ(moduleName, u"DirectX 8.1");
    // Every frame drawn is in the clear colour on the window, and each phase drew one.
    int drawn[3] = {};
    for (const auto& [frame, probe] : g_probes) {
        const auto found = phaseOf.find(frame);
        if (found == phaseOf.end() || found->second == Done)
            continue;
        SCOPED_TRACE(names[found->second]);
        SCOPED_TRACE(frame);
        ++drawn[found->second];
        EXPECT_TRUE(probe.deviceOnWindow);
        EXPECT_NEAR(probe.r, 40, 2);
        EXPECT_NEAR(probe.g, 160, 2);
        EXPECT_NEAR(probe.b, 90, 2);
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_GE(drawn[i], 1) << names[i];
    EXPECT_EQ(g_run.unloads, 1);
}

} // namespace

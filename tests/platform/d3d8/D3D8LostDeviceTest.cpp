#include <gtest/gtest.h>

#include "platform/d3d8/D3D8Device.h"
#include "tests/platform/d3d8/D3D8DeviceFixture.h"

namespace {

class D3D8LostDeviceTest : public D3D8DeviceFixture {
protected:
    HRESULT ResetSame()
    {
        D3DPRESENT_PARAMETERS p = m_device->PresentParameters();
        return m_device->Reset(&p);
    }
};

TEST_F(D3D8LostDeviceTest, MinimisedFullScreenDeviceIsLostUntilRestoredAndReset)
{
    IDirect3DDevice8* device = MakeDevice(false);
    ASSERT_EQ(device->TestCooperativeLevel(), D3D_OK);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

    ShowWindow(m_window, SW_MINIMIZE);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(ResetSame(), D3DERR_DEVICELOST); // refused while lost
    const uint32_t clears = D3D8NullBackend::SharedCounts().clears;
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK); // accepted, does nothing
    EXPECT_EQ(D3D8NullBackend::SharedCounts().clears, clears);

    ShowWindow(m_window, SW_RESTORE);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET); // until Reset
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    ASSERT_EQ(ResetSame(), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

TEST_F(D3D8LostDeviceTest, AFullScreenDeviceWhoseWindowIsGoneResetsOntoANewWindow)
{
    // A switch to a window rebuilds the main window first, then resets the device onto it.
    IDirect3DDevice8* device = MakeDevice(false);
    ASSERT_EQ(device->TestCooperativeLevel(), D3D_OK);
    DestroyWindow(m_window);
    m_window = MakeWindow(kWindowedStyle);
    EXPECT_NE(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    D3DPRESENT_PARAMETERS p = Parameters(m_window, true);
    ASSERT_EQ(device->Reset(&p), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

TEST_F(D3D8LostDeviceTest, FocusLossLosesOnlyFullScreenDevices)
{
    IDirect3DDevice8* device = MakeDevice(false);
    HWND other = MakeWindow(kWindowedStyle); // takes the foreground
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    SetForegroundWindow(m_window);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    // A reset that moves the device to a window in the background stays lost.
    D3DPRESENT_PARAMETERS p = Parameters(other, false);
    EXPECT_EQ(device->Reset(&p), D3DERR_DEVICELOST);
    SetForegroundWindow(other);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    SetForegroundWindow(m_window);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    // Going windowed on the same window is always allowed once active.
    p = Parameters(m_window, true);
    ASSERT_EQ(device->Reset(&p), D3D_OK);
    SetForegroundWindow(other);
    ShowWindow(m_window, SW_MINIMIZE);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
}

TEST_F(D3D8LostDeviceTest, TheHookForcesEitherState)
{
    IDirect3DDevice8* device = MakeDevice(true);
    device->ForceCooperativeLevel(D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(ResetSame(), D3DERR_DEVICELOST);
    device->ForceCooperativeLevel(D3DERR_DEVICENOTRESET);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    ASSERT_EQ(ResetSame(), D3D_OK); // ends the forced state
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);

    // A forced loss outlives a restore of the window; handing it back lets the window decide.
    device->ForceCooperativeLevel(D3DERR_DEVICELOST);
    ShowWindow(m_window, SW_RESTORE);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    device->ForceCooperativeLevel(D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET); // still needs its Reset
    ASSERT_EQ(ResetSame(), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
}

} // namespace

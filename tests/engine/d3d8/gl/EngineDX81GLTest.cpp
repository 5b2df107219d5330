// The Direct3D 8 module over the layer's OpenGL back end on a real window of the X display:
// frames cleared to the clear colour, a textured quad and a blended sprite, and the capture of
// the back buffer drawn back.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/MathHelper.h"
#include "core/WorldData.h"
#include "engine/d3d8/3DEngineDX81.h"
#include "engine/d3d8/3DTextureDX81.h"
#include "engine/render/3DObject.h"
#include "platform/d3d8/D3D8GLBackend.h"
#include "platform/d3d8/D3DX8.h"
#include "platform/win32/WinWindow.h"

namespace {

// Frames are drawn into a real window through OpenGL and judged by single pixels read from the
// back buffer between BeginRender and EndRender. SetUp opens the window, fills the world data by
// hand and loads the engine; Quad and FlatTexture supply simple content of known colour. The
// layout size equals the window size, so a vertex coordinate is also the coordinate of the pixel
// to read. The tests cover clearing, blending, a lost device and the capture of a frame.
constexpr DWORD kWindowedStyle = 0x06CA0000;
constexpr int kWidth = 320;
constexpr int kHeight = 240;

struct Pixel {
    int r, g, b;
};

class EngineDX81GLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping ends SetUp here, but TearDown still runs, so it can't count on a window or an
        // engine.
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display";
        // SDL reads this variable when its video part starts, so it has to be set before the first
        // window is created.
        setenv("SDL_VIDEODRIVER", "x11", 1);
        ResetWindowingState();
        SetD3D8BackendFactory([] { return std::make_unique<D3D8GLBackend>(); });
        // The process id keeps class names apart when several test processes run at once. Its
        // digits are plain ASCII and can be widened one by one.
        const std::string pid = std::to_string(getpid());
        m_className = u"Engine DX81 GL Test " + std::u16string(pid.begin(), pid.end());
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &DefWindowProcW;
        windowClass.lpszClassName = m_className.c_str();
        ASSERT_NE(RegisterClassW(&windowClass), 0);
        RECT rect{0, 0, kWidth, kHeight};
        // Grows the rectangle by the frame, so that the client area comes out at 320 x 240. Its
        // left and top may turn negative, so the window size is taken as a difference.
        AdjustWindowRect(&rect, kWindowedStyle, 0);
        // Right after another test closed its display connection, opening one may fail for a
        // moment under Xvfb.
        for (int attempt = 0; attempt < 5 && !m_window; ++attempt) {
            // The first attempt doesn't wait. Five attempts add at most 4 x 100 ms.
            if (attempt)
                SDL_Delay(100);
            m_window = CreateWindowExW(0, m_className.c_str(), u"DX81", kWindowedStyle, 0, 0, rect.right - rect.left,
                                       rect.bottom - rect.top, GetDesktopWindow(), nullptr, nullptr, nullptr);
        }
        ASSERT_NE(m_window, nullptr) << SDL_GetError();
        ShowWindow(m_window, 1);

        m_wd = std::make_unique<WorldData>();
        WorldData* wd = m_wd.get();
        wd->m_pMathHelper = &m_math;
        wd->m_vScale = CVector3(1.0f, 1.0f, 1.0f);
        // With equal layout and window sizes no scaling takes place between the vertices and the
        // pixels read.
        wd->m_wVirtualWidth = wd->m_wRealWidth = kWidth;
        wd->m_wVirtualHeight = wd->m_wRealHeight = kHeight;
        wd->m_nColorDepth = 32;
        wd->m_bAlpha[0] = 1;
        wd->m_bDepthWrite[0] = 1;
        wd->m_fViewNear = 1.0f;
        wd->m_fViewFar = 20000.0f;
        wd->m_fViewNearScreen = -1000.0f;
        wd->m_fViewFarScreen = 1000.0f;
        wd->m_fViewFieldDeg = 45.0f;
        wd->m_dwClearColor = 0xFF336699u;
        // Identity matrices leave the quads where their vertices put them.
        m_math.MatrixIdentity(&wd->m_matCamera);
        m_math.MatrixIdentity(&wd->m_matView3D);
        m_math.MatrixIdentity(&wd->m_matView2D);
        m_engine = std::make_unique<C3DEngineDX81>(wd);
        ASSERT_EQ(m_engine->Load(m_window), 0);
        m_engine->m_pView->BuildProjections();
    }

    void TearDown() override
    {
        // Unload is called only if there is a device; SetUp may have been skipped or may have
        // failed before Load made one.
        if (m_engine && m_engine->m_Device.m_pDevice)
            m_engine->Unload();
        // The engine goes before the back end factory and the window state are reset, since it
        // works on both.
        m_engine.reset();
        SetD3D8BackendFactory(nullptr);
        ResetWindowingState();
    }

    // What the back buffer holds so far at (x, y), top-down.
    Pixel Read(int x, int y)
    {
        IDirect3DSurface8* back = nullptr;
        EXPECT_EQ(m_engine->m_Device.m_pDevice->GetRenderTarget(&back), D3D_OK);
        D3DLOCKED_RECT locked{};
        // If the buffer can't be locked, each channel stays at -1, a value that no texel gives.
        Pixel pixel{-1, -1, -1};
        if (back && SUCCEEDED(back->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
            // The texel size and the decoding follow the format of the back buffer, so the test
            // doesn't depend on the format the engine chose.
            const UINT size = D3DXBytesPerTexel(back->Format());
            const auto* at = static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch + x * int(size);
            const D3DCOLOR c = D3DXReadTexel(back->Format(), at);
            pixel = Pixel{int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)};
            back->UnlockRect();
        }
        // GetRenderTarget adds a reference. Left unreleased, it would make a later device reset
        // fail, because Direct3D 8 refuses one while the back buffer is held.
        if (back)
            back->Release();
        return pixel;
    }

    // Two steps of tolerance for each channel leave room for the rounding of the graphics driver.
    static void ExpectNear(const Pixel& pixel, int r, int g, int b)
    {
        EXPECT_NEAR(pixel.r, r, 2);
        EXPECT_NEAR(pixel.g, g, 2);
        EXPECT_NEAR(pixel.b, b, 2);
    }

    // A screen quad over [x0, x1) x [y0, y1), just in front of the 2D range's near side.
    C3DObject* Quad(float x0, float y0, float x1, float y1, uint32_t renderFlags, uint32_t colour)
    {
        C3DObject* quad = m_engine->CreateObject(OBJECT_FORMAT_SCREEN, renderFlags);
        EXPECT_EQ(quad->Create(1, 4, 4), 0);
        EXPECT_EQ(quad->Lock(), 0);
        // Strip order: top left, top right, bottom left, bottom right, with v running down. The
        // vertices are white, so the tint comes only from SetColor.
        quad->SetVertex(0, x0, y0, -1.0f, 0xFFFFFFFFu, 0, 0, 0, 0, 0, 0);
        quad->SetVertex(1, x1, y0, -1.0f, 0xFFFFFFFFu, 1, 0, 0, 0, 0, 0);
        quad->SetVertex(2, x0, y1, -1.0f, 0xFFFFFFFFu, 0, 1, 0, 0, 0, 0);
        quad->SetVertex(3, x1, y1, -1.0f, 0xFFFFFFFFu, 1, 1, 0, 0, 0, 0);
        quad->ResetIndices();
        // Four indices in a strip make two triangles.
        quad->SetGroup(0, 0, 4, 0, 4, 2, PRIMITIVE_TRIANGLE_STRIP, 1, -1);
        quad->SetColor(colour);
        EXPECT_EQ(quad->Finalize(true), 0);
        return quad;
    }

    // All four texels are alike, so neither filtering nor orientation can change the result.
    C3DTexture* FlatTexture(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
    {
        C3DTexture* texture = m_engine->CreateTexture(0, 0x52);
        std::vector<uint8_t> pixels;
        for (int i = 0; i < 4; ++i)
            pixels.insert(pixels.end(), {r, g, b, a});
        EXPECT_EQ(texture->Create(2, 2, 32, pixels.data(), u"flat.png"), 0);
        return texture;
    }

    std::u16string m_className;
    HWND m_window = nullptr;
    CMathHelper m_math;
    std::unique_ptr<WorldData> m_wd;
    // Declared last and so destroyed first, before the world data and the math helper it works
    // with.
    std::unique_ptr<C3DEngineDX81> m_engine;
};

TEST_F(EngineDX81GLTest, FramesArePresentedClearedToTheClearColour)
{
    for (const uint32_t colour : {0xFF336699u, 0xFFC00010u}) {
        // The colour changes while the engine is loaded, so the second round shows that
        // BeginRender takes the current value for each frame.
        m_wd->m_dwClearColor = colour;
        ASSERT_EQ(m_engine->BeginRender(), 0);
        const int r = static_cast<int>((colour >> 16) & 0xFF), g = static_cast<int>((colour >> 8) & 0xFF),
                  b = static_cast<int>(colour & 0xFF);
        ExpectNear(Read(0, 0), r, g, b);
        // Together with (0, 0) this is the opposite corner, so a clear that covers only part of
        // the window is noticed.
        ExpectNear(Read(kWidth - 1, kHeight - 1), r, g, b);
        EXPECT_EQ(m_engine->EndRender(), 0);
    }
}

TEST_F(EngineDX81GLTest, TexturedQuadAndBlendedSpriteDrawWhereTheLayoutPutsThem)
{
    C3DTexture* texture = FlatTexture(200, 100, 50, 255);
    // Texture times object colour, alpha-blended: opaque, then at half the object's alpha.
    C3DObject* opaque = Quad(20, 20, 100, 100, 0x20C29, 0xFFFFFFFFu);
    C3DObject* sprite = Quad(160, 120, 240, 200, 0x20C29, 0x80FFFFFFu);
    opaque->SetTexture(texture, 0);
    sprite->SetTexture(texture, 0);
    ASSERT_EQ(m_engine->BeginRender(), 0);
    opaque->Render();
    sprite->Render();
    ExpectNear(Read(60, 60), 200, 100, 50);
    // The alpha byte 0x80 is 128 / 255, about 0.502. Red becomes 200 x 0.502 + 51 x 0.498 = 125.8,
    // so 126 is expected; green and blue both come to 101.
    const float a = 128.0f / 255.0f;
    ExpectNear(Read(200, 160), int(std::lround(200 * a + 0x33 * (1 - a))), int(std::lround(100 * a + 0x66 * (1 - a))),
               int(std::lround(50 * a + 0x99 * (1 - a))));
    // Outside both: the clear colour; the quads end where their vertices say.
    ExpectNear(Read(10, 60), 0x33, 0x66, 0x99);
    ExpectNear(Read(101, 60), 0x33, 0x66, 0x99);
    // The quad ends at 100: pixel 99 is still inside and 101 is outside. Pixel 100, on the edge
    // itself, is left alone.
    ExpectNear(Read(99, 99), 200, 100, 50);
    EXPECT_EQ(m_engine->EndRender(), 0);
}

TEST_F(EngineDX81GLTest, AfterALostDeviceIsResetTheQuadDrawsAsBefore)
{
    C3DTexture* texture = FlatTexture(200, 100, 50, 255);
    C3DObject* quad = Quad(20, 20, 100, 100, 0x20C29, 0xFFFFFFFFu);
    quad->SetTexture(texture, 0);
    IDirect3DDevice8* device = m_engine->m_Device.m_pDevice;
    device->ForceCooperativeLevel(D3DERR_DEVICELOST);
    // While the device is lost no frame can start, and BeginRender reports this instead of
    // drawing.
    EXPECT_EQ(m_engine->BeginRender(), ERR_FAILED);
    // What the activation change does to the meshes, then the reset once the device allows it.
    ASSERT_EQ(m_engine->ReleaseVideoMode(true), 0);
    device->ForceCooperativeLevel(D3DERR_DEVICENOTRESET);
    // The device may be reset now, but this frame still fails; the next BeginRender succeeds
    // without further help from the test.
    EXPECT_EQ(m_engine->BeginRender(), ERR_FAILED);
    // Leftovers that the mesh's own states must override.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    ASSERT_EQ(m_engine->BeginRender(), 0);
    // Neither the quad nor its texture is built again by the test, so their content has to survive
    // the release and the reset.
    quad->Render();
    ExpectNear(Read(60, 60), 200, 100, 50);
    ExpectNear(Read(10, 10), 0x33, 0x66, 0x99);
    EXPECT_EQ(m_engine->EndRender(), 0);
}

TEST_F(EngineDX81GLTest, TheCaptureDrawnBackShowsThePatternAgain)
{
    C3DTexture* red = FlatTexture(220, 30, 30, 255);
    C3DTexture* green = FlatTexture(30, 200, 60, 255);
    C3DObject* left = Quad(0, 0, 160, 240, 0x20C29, 0xFFFFFFFFu);
    C3DObject* right = Quad(160, 0, 320, 240, 0x20C29, 0xFFFFFFFFu);
    left->SetTexture(red, 0);
    right->SetTexture(green, 0);
    C3DTexture* shot = m_engine->CreateTexture(0, 0x12);
    // The same size as the window, so that drawn over the whole layout each texel covers one
    // pixel.
    ASSERT_EQ(shot->Create(kWidth, kHeight, 32, nullptr, u"shot"), 0);

    ASSERT_EQ(m_engine->BeginRender(), 0);
    left->Render();
    right->Render();
    // Taken after both quads are drawn and before the frame ends, so the back buffer holds the
    // complete pattern.
    ASSERT_EQ(shot->CopyFromScreen(false, true, false, 0), 0);
    m_engine->EndRender();

    C3DObject* screen = Quad(0, 0, 320, 240, 0x20C29, 0xFFFFFFFFu);
    screen->SetTexture(shot, 0);
    ASSERT_EQ(m_engine->BeginRender(), 0);
    // The clear colour shows that the first frame is gone, so the pattern found below can only
    // come from the captured texture.
    ExpectNear(Read(80, 120), 0x33, 0x66, 0x99);
    screen->Render();
    ExpectNear(Read(80, 120), 220, 30, 30);
    ExpectNear(Read(240, 120), 30, 200, 60);
    // Ten pixels left of the border at x = 160, and then ten to the right of it: a capture that is
    // mirrored or shifted sideways by more than that would give the wrong colour.
    ExpectNear(Read(150, 10), 220, 30, 30);
    ExpectNear(Read(170, 230), 30, 200, 60);
    EXPECT_EQ(m_engine->EndRender(), 0);
}

} // namespace

// The font drawn by both renderer modules on a real window: a solid glyph of the test font in the
// text colour, and its shadow two pixels down and right in black, probed away from the edges
// (the modules put pixel centres half a pixel apart).
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/MathHelper.h"
#include "core/World.h"
#include "core/WorldData.h"
#include "engine/d3d8/3DEngineDX81.h"
#include "engine/opengl/3DEngineGL.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DView.h"
#include "platform/d3d8/D3D8GLBackend.h"
#include "platform/d3d8/D3DX8.h"
#include "platform/win32/WinWindow.h"
#include "tests/support/TestFont.h"
#include "tests/support/TestWindow.h"
#include "ui/text/VorelFont.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
// Both colours are opaque ARGB and differ clearly in each channel from one another, for example
// green 0x66 against 0xC0.
constexpr uint32_t kClear = 0xFF336699u;
constexpr uint32_t kText = 0xFF20C040u;

struct Pixel {
    int r, g, b;
};

// Alpha is dropped, as only the visible colour is compared.
Pixel Argb(uint32_t c) { return {int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)}; }

// Rows from the top of the window.
using Frame = std::function<Pixel(int x, int y)>;

// Locks the render target and converts its texels one by one, so the result does not depend on the
// surface format.
std::vector<Pixel> ReadDX81(C3DEngine* engine)
{
    // The value -1 lies outside the channel range, so a failed lock cannot pass for the text or
    // clear colour.
    std::vector<Pixel> pixels(size_t(kWidth) * kHeight, Pixel{-1, -1, -1});
    IDirect3DDevice8* device = static_cast<C3DEngineDX81*>(engine)->m_Device.m_pDevice;
    IDirect3DSurface8* back = nullptr;
    EXPECT_EQ(device->GetRenderTarget(&back), D3D_OK);
    D3DLOCKED_RECT locked{};
    if (back && SUCCEEDED(back->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
        const UINT size = D3DXBytesPerTexel(back->Format());
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                // Rows are stepped by the pitch, which may be larger than the width times the
                // texel size.
                const auto* at = static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch + x * int(size);
                pixels[size_t(y) * kWidth + size_t(x)] = Argb(D3DXReadTexel(back->Format(), at));
            }
        back->UnlockRect();
    }
    // GetRenderTarget added a reference to the surface, which must be given back even when the
    // lock failed.
    if (back)
        back->Release();
    return pixels;
}

std::vector<Pixel> ReadGL(C3DEngine*)
{
    std::vector<uint8_t> rgba(size_t(kWidth) * kHeight * 4);
    // Rows without padding match the size of the rgba buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::vector<Pixel> pixels(size_t(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // OpenGL delivers the bottom row first, so row 0 of the result comes from row 239 of
            // the buffer.
            const uint8_t* p = &rgba[(size_t(kHeight - 1 - y) * kWidth + size_t(x)) * 4];
            pixels[size_t(y) * kWidth + size_t(x)] = Pixel{p[0], p[1], p[2]};
        }
    return pixels;
}

// The two functions belong together: ReadDX81 casts the engine to the class that its make function
// creates.
struct Module {
    const char* name;
    std::function<std::unique_ptr<C3DEngine>(WorldData*)> make;
    std::function<std::vector<Pixel>(C3DEngine*)> read;
};

class FontGLTest : public ::testing::TestWithParam<Module> {
protected:
    void SetUp() override
    {
        // Skipping here also skips the test body, while TearDown still runs.
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display";
        setenv("SDL_VIDEODRIVER", "x11", 1);
    }
    void TearDown() override
    {
        SetD3D8BackendFactory(nullptr);
        ResetWindowingState();
    }

    // The frame after draw ran between BeginRender and EndRender with a font of the test glyphs.
    std::vector<Pixel> Draw(const std::function<void(CVorelFont&)>& draw)
    {
        const Module& module = GetParam();
        ResetWindowingState();
        // The factory must be in place before the engine is made and loaded; TearDown removes it
        // again.
        SetD3D8BackendFactory([] { return std::make_unique<D3D8GLBackend>(); });
        HWND window = OpenTestWindow(u"Font GL Test", kWidth, kHeight);
        EXPECT_NE(window, nullptr);
        // An empty frame makes the caller's size check fail instead of letting it index into
        // nothing.
        if (!window)
            return {};
        // Declared before the world data that refers to it, so it is destroyed later.
        CMathHelper math;
        auto wd = std::make_unique<WorldData>();
        SetUpWindowData(wd.get(), &math, kWidth, kHeight, kClear);

        std::vector<Pixel> frame;
        std::unique_ptr<C3DEngine> engine = module.make(wd.get());
        CWorld world; // carries the renderer to the font, as the game world does
        world.m_p3DEngine = engine.get();
        wd->m_pWorld = &world;
        EXPECT_EQ(engine->Load(window), 0);
        if (engine->m_pView) {
            engine->m_pView->BuildProjections();
            engine->m_pView->SetViewport(0, 0, kWidth, kHeight);
            CVorelFont font(wd.get());
            EXPECT_EQ(MakeTestFont(font), 0);
            EXPECT_EQ(engine->BeginRender(), 0);
            draw(font);
            // Pixels are read before EndRender, while the frame is still the one being drawn.
            frame = module.read(engine.get());
            EXPECT_EQ(engine->EndRender(), 0);
            // The font must give up its mesh and texture while the engine is loaded. The empty
            // texture list then shows that no reference was left behind.
            EXPECT_EQ(font.Release(), 0);
            EXPECT_EQ(engine->m_plistTextures.GetFirst(), 0u);
            EXPECT_EQ(engine->Unload(), 0);
        }
        // The world must not keep a pointer to the engine that the next line deletes. The window
        // goes last, since the engine was loaded on it.
        world.m_p3DEngine = nullptr;
        engine.reset();
        DestroyWindow(window);
        ReleaseDestroyedWindows();
        return frame;
    }
};

void ExpectNear(const Pixel& p, const Pixel& expected, const char* what)
{
    SCOPED_TRACE(what);
    // Three steps per channel allow for rounding and remain far below the distance between the
    // colours compared.
    EXPECT_NEAR(p.r, expected.r, 3);
    EXPECT_NEAR(p.g, expected.g, 3);
    EXPECT_NEAR(p.b, expected.b, 3);
}

TEST_P(FontGLTest, ASolidGlyphTakesTheTextColourAndItsShadowLiesTwoPixelsOff)
{
    const std::vector<Pixel> frame = Draw([](CVorelFont& font) {
        // "A" covers x 100.5 to 116.5 and y 100 to 116; its shadow 102.5 to 118.5 and 102 to 118.
        CVector3 end, at(100, 100, 0);
        font.DrawText(&end, u"A", &at, FONT_SHADOW, kText, 16, 16, nullptr, nullptr, 0);
        // Without the shadow, farther right.
        at = CVector3(200, 100, 0);
        font.DrawText(&end, u"A", &at, 0, kText, 16, 16, nullptr, nullptr, 0);
    });
    ASSERT_EQ(frame.size(), size_t(kWidth) * kHeight);
    auto at = [&](int x, int y) { return frame[size_t(y) * kWidth + size_t(x)]; };
    const Pixel text = Argb(kText), clear = Argb(kClear), black{0, 0, 0};
    ExpectNear(at(108, 108), text, "inside the glyph");
    // Both copies meet here, so the text colour proves that the shadow was drawn first.
    ExpectNear(at(102, 102), text, "the glyph over its shadow");
    // Column 117 lies between the glyph's right edge at 116.5 and the shadow's at 118.5, so only
    // the shadow can colour it. Row 117 below does the same between 116 and 118.
    ExpectNear(at(117, 110), black, "the shadow right of the glyph");
    ExpectNear(at(110, 117), black, "the shadow below the glyph");
    ExpectNear(at(98, 108), clear, "left of both");
    ExpectNear(at(108, 98), clear, "above both");
    ExpectNear(at(120, 120), clear, "beyond the shadow");
    ExpectNear(at(208, 108), text, "the glyph without shadow");
    // This glyph ends at 216.5, and a shadow would reach 218.5 and turn the probe black.
    ExpectNear(at(217, 110), clear, "no shadow without the flag");
}

INSTANTIATE_TEST_SUITE_P(
    BothModules, FontGLTest,
    ::testing::Values(Module{"DX81", [](WorldData* wd) { return std::make_unique<C3DEngineDX81>(wd); }, &ReadDX81},
                      Module{"GL", [](WorldData* wd) { return std::make_unique<C3DEngineGL>(wd); }, &ReadGL}),
    [](const ::testing::TestParamInfo<Module>& info) { return std::string(info.param.name); });

} // namespace

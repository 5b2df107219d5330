// One scene drawn by both renderer modules on windows of the same size, built only through the
// renderer interface, and the two frames compared pixel by pixel (±2 per channel).
//
// Where the two modules are meant to differ, the frames are not compared; each module is probed
// for its own picture instead:
// - Cull mode 1 is no culling for Direct3D 8, while OpenGL culls what runs counter-clockwise on
//   screen. Cull mode 3 culls counter-clockwise triangles in Direct3D 8, while OpenGL keeps the
//   front face the previous group chose: after a mode 2 group it culls the clockwise ones.
//   Modes 0 and 2 agree.
// - Object colour on an untextured group: Direct3D 8 multiplies the vertex colour by it, OpenGL
//   draws the object colour in its place.
// - Depth: the projections put clip z on [-w, w]. OpenGL keeps all of it, Direct3D 8 only
//   [0, w], so a screen mesh at z > 0, or a 3D one nearer than about twice the near distance, is
//   drawn by OpenGL alone. The Direct3D 8 viewport takes the near and far view distances as its
//   depth range, clamped to [0, 1]: with the default 1 and 20000 every depth is 1, the depth test
//   passes whatever is drawn after the clear, and a farther mesh drawn later covers a nearer one.
//   OpenGL keeps the depth order.
// - Kept out of the scene, since they differ too: pictures whose sides are not powers of two
//   (OpenGL's mipmap builder rescales them), TEXTURE_MIN_MIPMAP alone (mipmaps in OpenGL, one
//   level in Direct3D 8), TEXTURE_REPLACE, TEXTURE_ADDITIVE with an object colour, lighting and
//   materials, point sprites (their sizes, and which way up the picture lands), the wireframe
//   render flag (textured in Direct3D 8 only), the scissor (none in Direct3D 8), the capture into
//   a texture, the stencil shadow's darkening (by the shadow colour, or by its alpha), the 2D view
//   matrix (OpenGL's screen meshes ignore it; identity here) and the gamma ramp (none in OpenGL).
//
// Rasterisation is not meant to agree to the pixel: Direct3D 8 puts pixel centres at integer
// coordinates, OpenGL at half-integers, so triangle edges, texel boundaries and filtered gradients
// may move by up to one pixel. There a pixel may take any value its 3 x 3 neighbourhood in the
// other frame spans; in flat areas that is the ±2 above.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/MathHelper.h"
#include "core/WorldData.h"
#include "engine/d3d8/3DEngineDX81.h"
#include "engine/opengl/3DEngineGL.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DTexture.h"
#include "engine/render/3DView.h"
#include "platform/d3d8/D3D8GLBackend.h"
#include "platform/d3d8/D3DX8.h"
#include "platform/win32/WinWindow.h"
#include "tests/support/TestWindow.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr uint32_t kClear = 0xFF336699u;

struct Pixel {
    int r, g, b;
};

// A frame as rows from the top of the window.
struct Frame {
    std::vector<Pixel> pixels;
    const Pixel& At(int x, int y) const { return pixels[size_t(y) * kWidth + size_t(x)]; }
};

Pixel Argb(uint32_t c) { return {int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)}; }

// a over b at the blend factor alpha.
Pixel Over(const Pixel& a, const Pixel& b, double alpha)
{
    auto mix = [alpha](int x, int y) { return int(std::lround(x * alpha + y * (1.0 - alpha))); };
    return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b)};
}

struct Rect {
    int x0, y0, x1, y1;
    bool Holds(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

// ---- the scene, through the renderer interface only

// Layout, in pixels from the top-left corner.
constexpr Rect kOpaque{16, 16, 112, 112};     // 8 x 8 RGB picture, one colour per quarter
constexpr Rect kSprite{80, 48, 176, 144};     // RGBA picture at the object's alpha, drawn by group
constexpr Rect kGlyph{192, 16, 256, 80};      // 8-bit coverage picture, tinted
constexpr Rect kTinted{272, 16, 304, 48};     // untextured: vertex colour and object colour
constexpr Rect kBehindNear{272, 56, 304, 88}; // screen mesh at z = +10
constexpr Rect kList{192, 96, 304, 176};      // vertex-coloured triangle list
constexpr int kCullTop = 200, kCullSide = 28; // one quad per (cull mode, winding), 36 apart
constexpr int kNearX = 60, kFarX = 84, kDepthY = 172, kDepthHalf = 20; // 3D quads at z 10 and 14

constexpr Pixel kQuarters[4] = {{220, 40, 40}, {40, 200, 60}, {50, 70, 230}, {230, 210, 40}}; // TL TR BL BR
constexpr Pixel kSpriteLeft{240, 240, 32}, kSpriteRight{32, 200, 240};
constexpr uint8_t kSpriteRightAlpha = 96;
constexpr uint32_t kSpriteColour = 0xC0FFFFFFu;
constexpr uint32_t kGlyphColour = 0xFFFFD040u;
constexpr uint32_t kTintVertex = 0xFFFF8000u, kTintObject = 0xFF80FF80u;
constexpr uint32_t kListFlat = 0xFFC82828u;
constexpr uint32_t kCullColour = 0xFFE0E0E0u;
constexpr uint32_t kNearColour = 0xFF20C040u, kFarColour = 0xFFC020C0u;

Rect CullRect(int mode, bool counterClockwise)
{
    const int x = 16 + 36 * (mode * 2 + (counterClockwise ? 1 : 0));
    return {x, kCullTop, x + kCullSide, kCullTop + kCullSide};
}

struct Vertex {
    float x, y, z;
    uint32_t diffuse;
    float u, v;
};

// The four corners of a rectangle as a strip: clockwise on screen (top-left, top-right,
// bottom-left, ...), or mirrored left to right, which runs counter-clockwise.
std::vector<Vertex> Corners(const Rect& r, float z, uint32_t diffuse, bool counterClockwise = false)
{
    const float x0 = float(r.x0), x1 = float(r.x1), y0 = float(r.y0), y1 = float(r.y1);
    std::vector<Vertex> v = {
        {x0, y0, z, diffuse, 0, 0}, {x1, y0, z, diffuse, 1, 0}, {x0, y1, z, diffuse, 0, 1}, {x1, y1, z, diffuse, 1, 1}};
    if (counterClockwise)
        v = {v[1], v[0], v[3], v[2]};
    return v;
}

class Scene {
public:
    Scene(C3DEngine* engine, WorldData* wd) : m_engine(engine), m_wd(wd) {}
    ~Scene()
    {
        for (C3DObject* mesh : m_meshes) {
            mesh->SetTexture(nullptr, 0);
            m_engine->DestroyObject(mesh);
        }
        for (C3DTexture* texture : m_textures)
            m_engine->DestroyTexture(texture);
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    void Build()
    {
        // The 3D quads, ahead of the camera, which stands at the origin and looks along +z.
        const uint32_t depthFlags = RENDER_STATE_BLOCK | RENDER_OBJECT_COLOR | RENDER_ZTEST | RENDER_ZWRITE;
        constexpr uint32_t lit = OBJECT_FORMAT_LIT | OBJECT_COLOR;
        m_near = Add(lit, depthFlags, Quad3D(kNearX, kDepthY, 10.0f), PRIMITIVE_TRIANGLE_STRIP, 2, 0, kNearColour);
        m_far = Add(lit, depthFlags, Quad3D(kFarX, kDepthY, 14.0f), PRIMITIVE_TRIANGLE_STRIP, 2, 0, kFarColour);

        // The game's screen quads: render flags 0x20C29 and cull mode 1, clockwise on screen.
        constexpr uint32_t screen = OBJECT_FORMAT_SCREEN | OBJECT_COLOR | OBJECT_INDEX16;
        constexpr uint32_t game = 0x20C29;
        m_opaque = Add(screen, game, Corners(kOpaque, -1.0f, 0xFFFFFFFFu), PRIMITIVE_TRIANGLE_STRIP, 2, 1, 0xFFFFFFFFu);
        Bind(m_opaque, Texture(0x52, 8, 8, 24, QuartersPicture()));
        m_sprite =
            Add(screen, game, Corners(kSprite, -1.0f, 0xFFFFFFFFu), PRIMITIVE_TRIANGLE_STRIP, 2, 1, kSpriteColour);
        Bind(m_sprite, Texture(0x52, 4, 4, 32, SpritePicture()));
        m_glyph = Add(screen, game, Corners(kGlyph, -1.0f, 0xFFFFFFFFu), PRIMITIVE_TRIANGLE_STRIP, 2, 1, kGlyphColour);
        Bind(m_glyph, Texture(0x52, 8, 8, 8, GlyphPicture()));
        m_tinted = Add(screen, RENDER_STATE_BLOCK | RENDER_OBJECT_COLOR, Corners(kTinted, -1.0f, kTintVertex),
                       PRIMITIVE_TRIANGLE_STRIP, 2, 0, kTintObject);
        m_behindNear = Add(screen, RENDER_STATE_BLOCK, Corners(kBehindNear, 10.0f, 0xFFFFFFFFu),
                           PRIMITIVE_TRIANGLE_STRIP, 2, 0, 0xFFFFFFFFu);

        // Compiled (no object colour): one flat triangle and one shaded across three colours.
        const float x0 = float(kList.x0), y0 = float(kList.y0), x1 = float(kList.x1), y1 = float(kList.y1);
        m_list = Add(OBJECT_FORMAT_SCREEN, RENDER_STATE_BLOCK,
                     {{x0, y0, -1, kListFlat, 0, 0},
                      {x1 - 4, y0, -1, kListFlat, 0, 0},
                      {x0, y1 - 4, -1, kListFlat, 0, 0},
                      {x1, y0 + 4, -1, 0xFFE04040u, 0, 0},
                      {x1, y1, -1, 0xFF40E040u, 0, 0},
                      {x0 + 4, y1, -1, 0xFF4040E0u, 0, 0}},
                     PRIMITIVE_TRIANGLE_LIST, 2, 0, 0xFFFFFFFFu);

        for (int mode = 0; mode < 4; ++mode)
            for (bool ccw : {false, true})
                m_cull.push_back(Add(OBJECT_FORMAT_SCREEN, RENDER_STATE_BLOCK,
                                     Corners(CullRect(mode, ccw), -1.0f, kCullColour, ccw), PRIMITIVE_TRIANGLE_STRIP, 2,
                                     mode, 0xFFFFFFFFu));
    }

    // Whether every mesh and texture was made.
    bool Complete() const { return m_complete; }

    void Draw()
    {
        if (!m_complete)
            return;
        m_near->Render();
        m_far->Render();
        m_opaque->Render();
        m_sprite->RenderGroup(0);
        m_glyph->Render();
        m_tinted->Render();
        m_behindNear->Render();
        m_list->Render();
        for (C3DObject* quad : m_cull) // mode 3 follows mode 2
            quad->Render();
    }

private:
    // A square of 2 x kDepthHalf pixels centred on (sx, sy) of the screen, in the plane z.
    std::vector<Vertex> Quad3D(int sx, int sy, float z) const
    {
        const float t = std::tan(m_wd->m_fViewFieldDeg * 0.017453292f / 2.0f);
        const float unit = z * t / (kHeight / 2.0f); // world units per pixel at depth z
        const float cx = float(sx - kWidth / 2) * unit, cy = float(kHeight / 2 - sy) * unit;
        const float h = kDepthHalf * unit;
        return {{cx - h, cy + h, z, 0xFFFFFFFFu, 0, 0},
                {cx + h, cy + h, z, 0xFFFFFFFFu, 1, 0},
                {cx - h, cy - h, z, 0xFFFFFFFFu, 0, 1},
                {cx + h, cy - h, z, 0xFFFFFFFFu, 1, 1}};
    }

    C3DObject* Add(uint32_t createFlags, uint32_t renderFlags, const std::vector<Vertex>& vertices, int32_t type,
                   int32_t primitives, int32_t cullMode, uint32_t colour)
    {
        C3DObject* mesh = m_engine->CreateObject(createFlags, renderFlags);
        m_complete = m_complete && mesh;
        if (!mesh)
            return nullptr;
        m_meshes.push_back(mesh);
        mesh->ResetMatrixPointer();
        mesh->Identity();
        const auto count = uint32_t(vertices.size());
        EXPECT_EQ(mesh->Create(1, count, count), 0);
        EXPECT_EQ(mesh->Lock(), 0);
        for (uint32_t i = 0; i < count; ++i) {
            const Vertex& v = vertices[i];
            mesh->SetVertex(i, v.x, v.y, v.z, v.diffuse, v.u, v.v, 0, 0, -1, 0);
        }
        mesh->ResetIndices();
        mesh->SetGroup(0, 0, int32_t(count), 0, int32_t(count), primitives, type, cullMode, -1);
        mesh->SetColor(colour);
        EXPECT_EQ(mesh->Finalize(true), 0);
        return mesh;
    }

    static void Bind(C3DObject* mesh, C3DTexture* texture)
    {
        if (mesh && texture)
            mesh->SetTexture(texture, 0);
    }

    C3DTexture* Texture(uint32_t flags, uint16_t w, uint16_t h, uint8_t bpp, const std::vector<uint8_t>& pixels)
    {
        C3DTexture* texture = m_engine->CreateTexture(0, flags);
        m_complete = m_complete && texture;
        if (!texture)
            return nullptr;
        m_textures.push_back(texture);
        EXPECT_EQ(texture->Create(w, h, bpp, pixels.data(), u"scene.tga"), 0);
        return texture;
    }

    // Pictures are rows bottom-up.
    static std::vector<uint8_t> QuartersPicture()
    {
        std::vector<uint8_t> p;
        for (int row = 7; row >= 0; --row)
            for (int x = 0; x < 8; ++x) {
                const Pixel& c = kQuarters[(row < 4 ? 0 : 2) + (x < 4 ? 0 : 1)];
                p.insert(p.end(), {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b)});
            }
        return p;
    }

    static std::vector<uint8_t> SpritePicture()
    {
        std::vector<uint8_t> p;
        for (int row = 0; row < 4; ++row)
            for (int x = 0; x < 4; ++x) {
                const Pixel& c = x < 2 ? kSpriteLeft : kSpriteRight;
                p.insert(p.end(), {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b), x < 2 ? uint8_t(255) : kSpriteRightAlpha});
            }
        return p;
    }

    // A plus sign two texels thick.
    static std::vector<uint8_t> GlyphPicture()
    {
        std::vector<uint8_t> p;
        for (int row = 0; row < 8; ++row)
            for (int x = 0; x < 8; ++x)
                p.push_back((row == 3 || row == 4 || x == 3 || x == 4) ? 255 : 0);
        return p;
    }

    C3DEngine* m_engine;
    WorldData* m_wd;
    std::vector<C3DObject*> m_meshes;
    std::vector<C3DTexture*> m_textures;
    C3DObject *m_near = nullptr, *m_far = nullptr, *m_opaque = nullptr, *m_sprite = nullptr, *m_glyph = nullptr;
    C3DObject *m_tinted = nullptr, *m_behindNear = nullptr, *m_list = nullptr;
    std::vector<C3DObject*> m_cull;
    bool m_complete = true;
};

// ---- the two modules

Frame CaptureDX81(C3DEngine* engine)
{
    Frame frame{std::vector<Pixel>(size_t(kWidth) * kHeight, Pixel{-1, -1, -1})};
    IDirect3DDevice8* device = static_cast<C3DEngineDX81*>(engine)->m_Device.m_pDevice;
    IDirect3DSurface8* back = nullptr;
    EXPECT_EQ(device->GetRenderTarget(&back), D3D_OK);
    D3DLOCKED_RECT locked{};
    if (back && SUCCEEDED(back->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
        const UINT size = D3DXBytesPerTexel(back->Format());
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const auto* at = static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch + x * int(size);
                frame.pixels[size_t(y) * kWidth + size_t(x)] = Argb(D3DXReadTexel(back->Format(), at));
            }
        back->UnlockRect();
    }
    if (back)
        back->Release();
    return frame;
}

Frame CaptureGL(C3DEngine*)
{
    std::vector<uint8_t> rgba(size_t(kWidth) * kHeight * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    Frame frame{std::vector<Pixel>(size_t(kWidth) * kHeight)};
    for (int y = 0; y < kHeight; ++y) // GL's rows run from the bottom
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t* p = &rgba[(size_t(kHeight - 1 - y) * kWidth + size_t(x)) * 4];
            frame.pixels[size_t(y) * kWidth + size_t(x)] = Pixel{p[0], p[1], p[2]};
        }
    return frame;
}

struct Module {
    const char* name;
    std::function<std::unique_ptr<C3DEngine>(WorldData*)> make;
    std::function<Frame(C3DEngine*)> capture;
};

const Module kDX81{"DX81", [](WorldData* wd) { return std::make_unique<C3DEngineDX81>(wd); }, &CaptureDX81};
const Module kGL{"GL", [](WorldData* wd) { return std::make_unique<C3DEngineGL>(wd); }, &CaptureGL};

class ModuleComparisonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display";
        setenv("SDL_VIDEODRIVER", "x11", 1);
    }

    void TearDown() override
    {
        SetD3D8BackendFactory(nullptr);
        ResetWindowingState();
    }

    // The scene drawn by the module on a fresh window, read before the frame is presented.
    Frame Draw(const Module& module)
    {
        SCOPED_TRACE(module.name);
        ResetWindowingState();
        SetD3D8BackendFactory([] { return std::make_unique<D3D8GLBackend>(); });
        HWND window = OpenTestWindow(u"Module Comparison", kWidth, kHeight);
        EXPECT_NE(window, nullptr);
        if (!window)
            return {};
        CMathHelper math;
        auto wd = std::make_unique<WorldData>();
        SetUpWindowData(wd.get(), &math, kWidth, kHeight, kClear);
        wd->m_bDepthWrite[0] = 1;

        Frame frame;
        std::unique_ptr<C3DEngine> engine = module.make(wd.get());
        EXPECT_EQ(engine->Load(window), 0);
        if (engine->m_pView) {
            // As the world starts its view.
            engine->m_pView->BuildProjections();
            engine->m_pView->SetViewport(0, 0, kWidth, kHeight);
            {
                Scene scene(engine.get(), wd.get());
                scene.Build();
                EXPECT_TRUE(scene.Complete());
                EXPECT_EQ(engine->BeginRender(), 0);
                scene.Draw();
                frame = module.capture(engine.get());
                EXPECT_EQ(engine->EndRender(), 0);
            }
            EXPECT_EQ(engine->Unload(), 0);
        }
        engine.reset();
        DestroyWindow(window);
        ReleaseDestroyedWindows();
        return frame;
    }

    // The frames of both modules, each drawn once per test.
    void DrawBoth()
    {
        m_dx = Draw(kDX81);
        m_gl = Draw(kGL);
        ASSERT_EQ(m_dx.pixels.size(), size_t(kWidth) * kHeight);
        ASSERT_EQ(m_gl.pixels.size(), size_t(kWidth) * kHeight);
    }

    Frame m_dx, m_gl;
};

// Where the two modules are meant to differ.
std::vector<Rect> AllowedDifferences()
{
    return {CullRect(1, true),
            CullRect(3, false),
            CullRect(3, true),
            kTinted,
            kBehindNear,
            // Where the far 3D quad overlaps the near one.
            {kFarX - kDepthHalf, kDepthY - kDepthHalf, kNearX + kDepthHalf, kDepthY + kDepthHalf}};
}

// Whether each channel of p lies within what the 3 x 3 neighbourhood of (x, y) in the frame
// spans, widened by 2.
bool WithinNeighbourhood(const Frame& frame, int x, int y, const Pixel& p)
{
    Pixel lo{255, 255, 255}, hi{0, 0, 0};
    for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, kHeight - 1); ++ny)
        for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, kWidth - 1); ++nx) {
            const Pixel& q = frame.At(nx, ny);
            lo = {std::min(lo.r, q.r), std::min(lo.g, q.g), std::min(lo.b, q.b)};
            hi = {std::max(hi.r, q.r), std::max(hi.g, q.g), std::max(hi.b, q.b)};
        }
    return p.r >= lo.r - 2 && p.r <= hi.r + 2 && p.g >= lo.g - 2 && p.g <= hi.g + 2 && p.b >= lo.b - 2 &&
           p.b <= hi.b + 2;
}

TEST_F(ModuleComparisonTest, TheSharedPartsOfTheSceneMatchPixelForPixel)
{
    ASSERT_NO_FATAL_FAILURE(DrawBoth());
    const std::vector<Rect> allowed = AllowedDifferences();
    int compared = 0, mismatches = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // A pixel beside an allowed difference may see it in its neighbourhood.
            if (std::any_of(allowed.begin(), allowed.end(), [&](const Rect& r) {
                    return Rect{r.x0 - 1, r.y0 - 1, r.x1 + 1, r.y1 + 1}.Holds(x, y);
                }))
                continue;
            ++compared;
            const Pixel& a = m_dx.At(x, y);
            const Pixel& b = m_gl.At(x, y);
            if (WithinNeighbourhood(m_gl, x, y, a) && WithinNeighbourhood(m_dx, x, y, b))
                continue;
            if (++mismatches <= 20)
                ADD_FAILURE() << "(" << x << ", " << y << "): DX81 " << a.r << " " << a.g << " " << a.b << ", GL "
                              << b.r << " " << b.g << " " << b.b;
        }
    EXPECT_EQ(mismatches, 0) << "of " << compared << " pixels compared";
}

TEST_F(ModuleComparisonTest, EachModuleDrawsTheSceneAsItsOwnRulesSay)
{
    ASSERT_NO_FATAL_FAILURE(DrawBoth());
    const Pixel clear = Argb(kClear);
    const Pixel cull = Argb(kCullColour);
    const double spriteAlpha = 192.0 / 255.0;
    const Pixel tinted = Argb(kTintObject);
    const Pixel vertex = Argb(kTintVertex);
    const Pixel product{vertex.r * tinted.r / 255, vertex.g * tinted.g / 255, vertex.b * tinted.b / 255};
    struct Probe {
        const char* name;
        int x, y;
        Pixel dx, gl;
    };
    auto same = [](const char* name, int x, int y, Pixel p) { return Probe{name, x, y, p, p}; };
    const int cullMid = kCullTop + kCullSide / 2;
    auto cullX = [](int mode, bool ccw) { return CullRect(mode, ccw).x0 + kCullSide / 2; };
    const Probe probes[] = {
        same("clear", 4, 4, clear),
        same("clear, lower right", kWidth - 3, kHeight - 3, clear),
        // The picture's first row is its bottom one, in both.
        same("opaque, top left", 28, 28, kQuarters[0]),
        same("opaque, bottom left", 28, 100, kQuarters[2]),
        same("opaque, bottom right", 74, 104, kQuarters[3]),
        same("sprite over the opaque quad", 92, 54, Over(kSpriteLeft, kQuarters[1], spriteAlpha)),
        same("sprite's thin half over the clear colour", 164, 132,
             Over(kSpriteRight, clear, spriteAlpha * kSpriteRightAlpha / 255.0)),
        same("glyph stroke", 228, 44, Argb(kGlyphColour)),
        same("glyph background", 198, 22, clear),
        same("flat triangle", 204, 108, Argb(kListFlat)),
        same("near 3D quad", kNearX - 12, kDepthY, Argb(kNearColour)),
        same("far 3D quad", kFarX + 12, kDepthY, Argb(kFarColour)),
        Probe{"far 3D quad drawn after the near one", (kFarX - kDepthHalf + kNearX + kDepthHalf) / 2, kDepthY,
              Argb(kFarColour), Argb(kNearColour)},
        Probe{"object colour on a vertex colour", 288, 32, product, tinted},
        Probe{"screen mesh at z = +10", 288, 72, clear, Pixel{255, 255, 255}},
        same("cull 0, clockwise", cullX(0, false), cullMid, cull),
        same("cull 0, counter-clockwise", cullX(0, true), cullMid, cull),
        same("cull 1, clockwise", cullX(1, false), cullMid, cull),
        Probe{"cull 1, counter-clockwise", cullX(1, true), cullMid, cull, clear},
        same("cull 2, clockwise", cullX(2, false), cullMid, clear),
        same("cull 2, counter-clockwise", cullX(2, true), cullMid, cull),
        Probe{"cull 3 after 2, clockwise", cullX(3, false), cullMid, cull, clear},
        Probe{"cull 3 after 2, counter-clockwise", cullX(3, true), cullMid, clear, cull},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.name);
        for (const auto& [frame, want, module] : {std::tuple{&m_dx, p.dx, "DX81"}, std::tuple{&m_gl, p.gl, "GL"}}) {
            const Pixel& got = frame->At(p.x, p.y);
            EXPECT_TRUE(std::abs(got.r - want.r) <= 2 && std::abs(got.g - want.g) <= 2 && std::abs(got.b - want.b) <= 2)
                << module << " at (" << p.x << ", " << p.y << "): " << got.r << " " << got.g << " " << got.b
                << ", expected " << want.r << " " << want.g << " " << want.b;
        }
    }
}

} // namespace

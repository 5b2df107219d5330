// The fonts' hot paths:
// - rasterising DejaVu Sans at 30 pixels as the TrueType loader does (the size search, two glyph
//   passes over the codes 32 to 287 and the coverage picture) against FreeType's own two passes
//   over the same codes at that size, with nothing laid out or copied;
// - wrapping 2,000 characters of a two-page charset font and filling them into the OpenGL
//   module's text mesh, as a screen does before it draws, against a bare pass over the glyph
//   table that writes the same vertices into an array.
// The second pair needs an X display with an OpenGL context; without one it is not measured.
#include <benchmark/benchmark.h>

#include "bench/support/BenchRatio.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/MathHelper.h"
#include "core/World.h"
#include "core/WorldData.h"
#include "engine/opengl/3DEngineGL.h"
#include "engine/render/3DObject.h"
#include "platform/win32/WinWindow.h"
#include "ui/text/GlyphRaster.h"
#include "ui/text/VorelFontCharset.h"

namespace {

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr uint8_t kPixelSize = 30;
constexpr size_t kCharacters = 2000;

const std::vector<uint8_t>& Face()
{
    static const std::vector<uint8_t> face = [] {
        std::ifstream in(kDejaVu, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    return face;
}

std::vector<uint32_t> Codes()
{
    std::vector<uint32_t> codes;
    for (uint32_t c = 32; c < 288; ++c)
        codes.push_back(c);
    return codes;
}

void BM_RasterizeDejaVu(benchmark::State& state)
{
    const std::vector<uint32_t> codes = Codes();
    if (Face().empty())
        return state.SkipWithError("needs fonts-dejavu-core");
    for (auto _ : state) {
        CGlyphRaster raster;
        raster.OpenMemory(Face().data(), Face().size());
        benchmark::DoNotOptimize(raster.Rasterize(codes.data(), codes.size(), kPixelSize, 3));
        benchmark::DoNotOptimize(raster.m_aCoverage.data());
    }
}

// The pixel size the loader settles on, so that both sides render the same glyphs.
FT_UInt ChosenSize()
{
    FT_Library library;
    FT_Face face;
    FT_Init_FreeType(&library);
    FT_New_Memory_Face(library, Face().data(), static_cast<FT_Long>(Face().size()), 0, &face);
    const FT_Long box = face->bbox.yMax - face->bbox.yMin;
    FT_UInt size = 1;
    for (FT_UInt s = 1; s < 200; ++s) {
        FT_Set_Pixel_Sizes(face, s, s);
        if (FT_MulFix(box, face->size->metrics.y_scale) > kPixelSize * 64)
            break;
        size = s;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return size;
}

void BM_FreeTypeTwoPasses(benchmark::State& state)
{
    const std::vector<uint32_t> codes = Codes();
    if (Face().empty())
        return state.SkipWithError("needs fonts-dejavu-core");
    const FT_UInt size = ChosenSize();
    for (auto _ : state) {
        FT_Library library;
        FT_Face face;
        FT_Init_FreeType(&library);
        FT_New_Memory_Face(library, Face().data(), static_cast<FT_Long>(Face().size()), 0, &face);
        FT_Set_Pixel_Sizes(face, size, size);
        long sum = 0;
        for (uint32_t code : codes) {
            FT_Load_Glyph(face, FT_Get_Char_Index(face, code), FT_LOAD_RENDER);
            sum += face->glyph->bitmap_top;
        }
        for (uint32_t code : codes) {
            FT_Load_Glyph(face, FT_Get_Char_Index(face, code), 0);
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
            sum += face->glyph->bitmap.buffer ? face->glyph->bitmap.buffer[0] : 0;
        }
        benchmark::DoNotOptimize(sum);
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
}

// ---- wrapping and filling

// A two-page font in memory: page 0 Latin at 16 cells a row, page 1 the same cells at another
// pixel size; every glyph present.
std::vector<uint8_t> CharsetFile()
{
    auto le32 = [](std::vector<uint8_t>& out, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto lef = [&](std::vector<uint8_t>& out, float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        le32(out, v);
    };
    std::vector<uint8_t> file = {6, 0};
    le32(file, 2);
    le32(file, 2);
    for (int p = 0; p < 2; ++p) {
        le32(file, p ? 2 : 0x1F);
        le32(file, 0);
        le32(file, 0);
    }
    for (int p = 0; p < 2; ++p)
        for (uint32_t c = 0; c < 256; ++c) {
            const bool blank = c == 0 || c == 10 || c == 13;
            const float u = float(c % 16) / 16, v = float(c / 16) / 16;
            for (float f : {u, v, u + 1.0f / 16, v + 1.0f / 16})
                lef(file, blank ? 0.0f : f);
        }
    for (int p = 0; p < 2; ++p) {
        file.insert(file.end(), {static_cast<uint8_t>(30 + p), 0, 0, 0});
        lef(file, 1024.0f);
        lef(file, 1024.0f);
    }
    return file;
}

// Words of three to eight letters, one in four from page 1, separated by spaces.
std::u16string Text()
{
    std::u16string text;
    uint32_t seed = 12345;
    while (text.size() < kCharacters) {
        seed = seed * 1103515245u + 12345u;
        const size_t length = 3 + (seed >> 16) % 6;
        const char16_t page = ((seed >> 8) & 3) == 0 ? 0x100 : 0;
        for (size_t i = 0; i < length && text.size() < kCharacters - 1; ++i)
            text.push_back(static_cast<char16_t>(page + u'a' + (seed >> (i + 3)) % 26));
        text.push_back(u' ');
    }
    text.resize(kCharacters);
    return text;
}

HWND OpenWindow()
{
    if (!std::getenv("DISPLAY"))
        return nullptr;
    setenv("SDL_VIDEODRIVER", "x11", 1);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &DefWindowProcW;
    windowClass.lpszClassName = u"Font Bench";
    RegisterClassW(&windowClass);
    RECT rect{0, 0, 320, 240};
    AdjustWindowRect(&rect, 0x06CA0000, 0);
    HWND window = nullptr;
    // Right after the previous benchmark closed its display connection, opening one now and then
    // fails for a moment under Xvfb.
    for (int attempt = 0; attempt < 5 && !window; ++attempt) {
        if (attempt)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        window = CreateWindowExW(0, windowClass.lpszClassName, u"Font", 0x06CA0000, 0, 0, rect.right - rect.left,
                                 rect.bottom - rect.top, GetDesktopWindow(), nullptr, nullptr, nullptr);
    }
    return window;
}

// The game's charset font on the OpenGL module, created with 1024 characters a batch.
class GLFont {
public:
    GLFont()
    {
        m_window = OpenWindow();
        if (!m_window)
            return;
        m_wd = std::make_unique<WorldData>();
        m_wd->m_pMathHelper = &m_math;
        m_wd->m_vScale = CVector3(1.0f, 1.0f, 1.0f);
        m_wd->m_wVirtualWidth = m_wd->m_wRealWidth = 1024;
        m_wd->m_wVirtualHeight = m_wd->m_wRealHeight = 768;
        m_wd->m_nColorDepth = 32;
        m_engine = std::make_unique<C3DEngineGL>(m_wd.get());
        m_world.m_p3DEngine = m_engine.get();
        m_wd->m_pWorld = &m_world;
        if (m_engine->Load(m_window) < 0)
            return;
        m_loaded = true;
        m_font = std::make_unique<CVorelFontCharset>(m_wd.get());
        const std::vector<uint8_t> file = CharsetFile();
        m_ready = m_font->Create(FONT_CREATE_SCREEN, 1024) >= 0 &&
                  m_font->MakeFontCharsetFromAddress(file.data(), static_cast<uint32_t>(file.size())) >= 0;
    }
    ~GLFont()
    {
        if (m_font)
            m_font->Release();
        if (m_loaded)
            m_engine->Unload();
        m_world.m_p3DEngine = nullptr;
        m_engine.reset();
        if (m_window)
            DestroyWindow(m_window);
        ResetWindowingState();
    }
    bool Ready() const { return m_ready; }
    CVorelFontCharset& Font() { return *m_font; }

private:
    HWND m_window = nullptr;
    CMathHelper m_math;
    std::unique_ptr<WorldData> m_wd;
    CWorld m_world;
    std::unique_ptr<C3DEngineGL> m_engine;
    std::unique_ptr<CVorelFontCharset> m_font;
    bool m_loaded = false, m_ready = false;
};

void BM_WrapAndFillCharset(benchmark::State& state)
{
    GLFont gl;
    if (!gl.Ready())
        return state.SkipWithError("needs an X display with an OpenGL context");
    CVorelFontCharset& font = gl.Font();
    const std::u16string text = Text();
    std::vector<char16_t> wrapped(kCharacters * 2);
    for (auto _ : state) {
        font.WrapText(24.0f, 24.0f, text.c_str(), wrapped.data(), wrapped.size(), 600.0f, u' ', nullptr, nullptr,
                      false);
        CVector3 pen(10.5f, 20.0f, 0.0f);
        font.m_pCursor = wrapped.data();
        while (font.m_pCursor)
            font.FillBatch(&pen, font.m_pCursor, 10.5f, &pen, 0, 0xFFFFFFFFu, 24.0f, 24.0f, nullptr, nullptr, 0);
        benchmark::DoNotOptimize(pen);
    }
}

// The screen vertex as a renderer keeps it: position, colour, texture coordinates.
struct Vertex {
    float x, y, z;
    uint32_t diffuse;
    float u, v;
};

void BM_BareGlyphPass(benchmark::State& state)
{
    GLFont gl;
    if (!gl.Ready())
        return state.SkipWithError("needs an X display with an OpenGL context");
    const CVorelFontCharset& font = gl.Font();
    const std::u16string text = Text();
    std::vector<Vertex> vertices(kCharacters * 6);
    for (auto _ : state) {
        float x = 10.5f;
        const float y = 20.0f, size = 24.0f;
        size_t k = 0;
        for (char16_t c : text) {
            const GlyphRect& r = font.m_pGlyphRects[c];
            const GlyphHeader& h = font.m_pHeader[c >> 8];
            const float w = (r.u1 - r.u0) * h.fTextureWidth / h.nPixelSize * size;
            const Vertex quad[6] = {
                {x, y, 0, 0xFFFFFFFFu, r.u0, r.v0},        {x + w, y, 0, 0xFFFFFFFFu, r.u1, r.v0},
                {x, y + size, 0, 0xFFFFFFFFu, r.u0, r.v1}, {x, y + size, 0, 0xFFFFFFFFu, r.u0, r.v1},
                {x + w, y, 0, 0xFFFFFFFFu, r.u1, r.v0},    {x + w, y + size, 0, 0xFFFFFFFFu, r.u1, r.v1}};
            for (const Vertex& v : quad)
                vertices[k++] = v;
            x += w;
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(BM_RasterizeDejaVu)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreeTypeTwoPasses)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WrapAndFillCharset)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareGlyphPass)->Unit(benchmark::kMicrosecond);

BENCH_RATIO("rasterising DejaVu 30 px / FreeType's two passes", "BM_RasterizeDejaVu", "BM_FreeTypeTwoPasses");
BENCH_RATIO("wrap and fill 2,000 charset characters / bare glyph pass", "BM_WrapAndFillCharset", "BM_BareGlyphPass");

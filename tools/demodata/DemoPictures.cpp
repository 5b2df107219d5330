/*
 * Turns text and simple shapes into pixels and hands finished pictures to the archive. SetText
 * rasterises a line into a band of coverage and Stamp blends that band onto a picture;
 * Canvas::Write joins the two. A shape is a function giving its coverage at a pixel's centre, and
 * Canvas::Paint asks it for each pixel and blends the colour by the answer. Later paint lies over
 * earlier paint, so the order of calls is the order of layers. Paint and Stamp go by the picture's
 * channel count, so a canvas may have its picture replaced by an opaque one.
 */
#include "tools/demodata/DemoPictures.h"

#include <algorithm>
#include <cmath>

#include "platform/win32/WideChar.h"
#include "tools/datakit/JpegWriter.h"
#include "tools/datakit/PngWriter.h"
#include "ui/text/GlyphRaster.h"

namespace {

// Glyphs may reach a little left of their pen position, into the margin before their cell.
constexpr int32_t BLEED = 4;

} // namespace

bool SetText(const char* face, const std::u32string& text, uint8_t pixelSize, TextBand& band, std::string& error)
{
    // Each distinct character is rasterised once. Its position in this list is also the index of
    // its cell in the rasteriser, which the lookups below rely on: for "ABBA" the list is A, B and
    // both B's read cell 1.
    std::vector<uint32_t> codes;
    for (const char32_t c : text)
        if (std::find(codes.begin(), codes.end(), static_cast<uint32_t>(c)) == codes.end())
            codes.push_back(static_cast<uint32_t>(c));
    CGlyphRaster raster;
    if (raster.OpenFile(Utf8ToUtf16(face).c_str()) < 0 ||
        raster.Rasterize(codes.data(), codes.size(), pixelSize, 0) < 0) {
        error = std::string("cannot set text in ") + face;
        return false;
    }
    // The width is the sum of the advances, with room before the first glyph for its bleed and a
    // margin after the last.
    int32_t width = BLEED;
    for (const char32_t c : text)
        width += raster.m_aCells[std::find(codes.begin(), codes.end(), c) - codes.begin()].advance;
    band.width = width + CGlyphRaster::kMargin;
    // A glyph's rows run from one above its top to its depth below the baseline.
    band.height = raster.m_nMaxTop + raster.m_nMaxBelow + 2;
    band.coverage.assign(static_cast<size_t>(band.width) * band.height, 0);
    int32_t pen = BLEED;
    for (const char32_t c : text) {
        const GlyphCell& cell = raster.m_aCells[std::find(codes.begin(), codes.end(), c) - codes.begin()];
        // The baseline falls on band row m_nMaxTop + 1 for each glyph, whatever its own height, so
        // the letters stand on one line. With a top of 20 and a depth of 5 the band has 27 rows
        // and the baseline is row 21.
        for (int32_t row = 0; row < band.height; ++row) {
            // The coverage picture keeps its bottom row first.
            const int32_t fromTop = cell.baseline - raster.m_nMaxTop - 1 + row;
            const int32_t source = raster.m_nHeight - 1 - fromTop;
            if (source < 0 || source >= raster.m_nHeight)
                continue;
            for (int32_t column = -BLEED; column < cell.width; ++column) {
                const int32_t from = cell.x + column, to = pen + column;
                if (from < 0 || from >= CGlyphRaster::kWidth || to < 0 || to >= band.width)
                    continue;
                uint8_t& out = band.coverage[static_cast<size_t>(row) * band.width + to];
                // The bleed of a glyph overlaps the cell of the one before it. Taking the larger
                // coverage keeps both, where a plain write would cut the earlier glyph's right
                // edge.
                out = std::max(out, raster.m_aCoverage[static_cast<size_t>(source) * CGlyphRaster::kWidth + from]);
            }
        }
        pen += cell.advance;
    }
    return true;
}

void Stamp(Picture& picture, const TextBand& band, int32_t x, int32_t y, const Rgb& color)
{
    // The band's margins count towards its width here, so the centring is that of the band and not
    // of the ink. Parts that fall outside the picture are skipped below.
    const int32_t left = x - band.width / 2, top = y - band.height / 2;
    for (int32_t row = 0; row < band.height; ++row) {
        for (int32_t column = 0; column < band.width; ++column) {
            const int32_t px = left + column, py = top + row;
            if (px < 0 || py < 0 || px >= static_cast<int32_t>(picture.width) ||
                py >= static_cast<int32_t>(picture.height))
                continue;
            const uint32_t a = band.coverage[static_cast<size_t>(row) * band.width + column];
            if (a == 0)
                continue;
            uint8_t* pixel = picture.At(static_cast<uint32_t>(px), static_cast<uint32_t>(py));
            // Adding 127 before the division rounds to the nearest step: colour 200 over 100 at
            // coverage 128 gives (25600 + 12700 + 127) / 255 = 150.
            for (uint32_t c = 0; c < 3 && c < picture.channels; ++c)
                pixel[c] = static_cast<uint8_t>((color[c] * a + pixel[c] * (255 - a) + 127) / 255);
            // Alpha is raised to the coverage and never lowered, so text on an opaque plate cuts
            // no holes into it.
            if (picture.channels == 4)
                pixel[3] = std::max<uint8_t>(pixel[3], static_cast<uint8_t>(a));
        }
    }
}

Rgb Mix(const Rgb& a, const Rgb& b, float t)
{
    Rgb out{};
    // The clamp lets callers pass a t outside 0 to 1, and keeps the result within a byte. From 200
    // to 100 at 0.25 gives 175.
    for (size_t c = 0; c < 3; ++c)
        out[c] = static_cast<uint8_t>(std::lround(a[c] + (b[c] - a[c]) * std::clamp(t, 0.0f, 1.0f)));
    return out;
}

Picture VerticalGradient(uint32_t width, uint32_t height, const Rgb& top, const Rgb& bottom)
{
    // Dividing by height - 1 puts the exact top colour in the first row and the exact bottom
    // colour in the last. A single row takes the top colour, which also avoids dividing by zero.
    return Picture::Make(width, height, 3, [&](uint32_t, uint32_t y, uint32_t c) {
        return Mix(top, bottom, height > 1 ? static_cast<float>(y) / static_cast<float>(height - 1) : 0.0f)[c];
    });
}

bool AddPng(PakWriter& pak, const std::string& name, const Picture& picture, std::string& error)
{
    std::vector<uint8_t> bytes;
    // Encoding comes before the archive is touched, so a failure leaves no entry under this name.
    if (!PngWriter::Build(picture, {}, bytes, error))
        return false;
    pak.Add(name, std::move(bytes));
    return true;
}

bool AddJpeg(PakWriter& pak, const std::string& name, const Picture& picture, std::string& error)
{
    std::vector<uint8_t> bytes;
    JpegWriterOptions options;
    options.quality = 90;
    if (!JpegWriter::Build(picture, options, bytes, error))
        return false;
    pak.Add(name, std::move(bytes));
    return true;
}

Picture IntroPicture(const Picture& scene)
{
    // The scene sampled between its pixels, at half its light: the panel stands out.
    constexpr float DIM = 0.5f;
    // Bilinear sampling between pixel centres, hence the half pixel taken off. With a scene 512
    // wide, output column 1 asks at 1.5, which maps to 0.25: three quarters of column 0 and one
    // quarter of column 1. The clamps repeat the border pixels at the edges. The scene needs at
    // least one pixel and three channels.
    const auto sample = [&](float x, float y, uint32_t c) {
        const float fx = std::clamp(x * scene.width / DEMO_INTRO_WIDTH - 0.5f, 0.0f, scene.width - 1.0f);
        const float fy = std::clamp(y * scene.height / DEMO_INTRO_HEIGHT - 0.5f, 0.0f, scene.height - 1.0f);
        const auto x0 = static_cast<uint32_t>(fx), y0 = static_cast<uint32_t>(fy);
        const uint32_t x1 = std::min(x0 + 1, scene.width - 1), y1 = std::min(y0 + 1, scene.height - 1);
        const float tx = fx - x0, ty = fy - y0;
        const float top = scene.At(x0, y0)[c] * (1 - tx) + scene.At(x1, y0)[c] * tx;
        const float bottom = scene.At(x0, y1)[c] * (1 - tx) + scene.At(x1, y1)[c] * tx;
        return top * (1 - ty) + bottom * ty;
    };
    Canvas canvas(DEMO_INTRO_WIDTH, DEMO_INTRO_HEIGHT);
    // The canvas's transparent picture is replaced by one of three channels, so the panel is
    // painted onto an opaque ground and the result suits AddJpeg.
    canvas.picture = Picture::Make(DEMO_INTRO_WIDTH, DEMO_INTRO_HEIGHT, 3, [&](uint32_t x, uint32_t y, uint32_t c) {
        return static_cast<uint8_t>(std::lround(sample(x + 0.5f, y + 0.5f, c) * DIM));
    });
    const DemoBox& p = DEMO_INTRO_PANEL;
    constexpr float RADIUS = 28.0f, BORDER = 6.0f;
    canvas.Paint({200, 160, 90}, 1.0f, Box(p.x0, p.y0, p.x1, p.y1, RADIUS));
    // The inner box is inset by the border and its radius shrinks by the same amount, 28 to 22,
    // which keeps the rim equally wide round the corners.
    canvas.Paint({58, 42, 34}, 1.0f, Box(p.x0 + BORDER, p.y0 + BORDER, p.x1 - BORDER, p.y1 - BORDER, RADIUS - BORDER));
    return canvas.picture;
}

Canvas::Canvas(uint32_t width, uint32_t height)
    : picture(Picture::Make(width, height, 4, [](uint32_t, uint32_t, uint32_t) { return uint8_t{0}; }))
{
}

void Canvas::Paint(const Rgb& color, float opacity, const Coverage& coverage)
{
    for (uint32_t y = 0; y < picture.height; ++y)
        for (uint32_t x = 0; x < picture.width; ++x) {
            // Shapes may return values far outside 0 to 1; they are cut here. The opacity is not,
            // so it has to lie in that range itself.
            const float a = std::clamp(coverage(x + 0.5f, y + 0.5f), 0.0f, 1.0f) * opacity;
            if (a <= 0.0f)
                continue;
            uint8_t* p = picture.At(x, y);
            // A picture without alpha is opaque everywhere and stays without it.
            const bool alpha = picture.channels == 4;
            // The stored colour is not multiplied by alpha, so the blend is divided by the
            // combined alpha. Half coverage over an empty pixel gives the full colour at alpha
            // 128, not a darkened one. The total cannot be zero, as a is positive here.
            const float below = (alpha ? p[3] / 255.0f : 1.0f) * (1.0f - a), total = a + below;
            for (size_t c = 0; c < 3; ++c)
                p[c] = static_cast<uint8_t>(std::lround((color[c] * a + p[c] * below) / total));
            if (alpha)
                p[3] = static_cast<uint8_t>(std::lround(total * 255.0f));
        }
}

bool Canvas::Write(const char* face, const std::u32string& text, uint8_t size, int32_t x, int32_t y, const Rgb& color,
                   std::string& error)
{
    TextBand band;
    if (!SetText(face, text, size, band, error))
        return false;
    Stamp(picture, band, x, y, color);
    return true;
}

Coverage Disc(float cx, float cy, float r)
{
    // The distance to the edge plus a half gives an edge one pixel wide: at radius 10, coverage is
    // 1 at distance 9.5, 0.5 at 10 and 0 at 10.5. Values are captured by copy because the function
    // outlives this call.
    return [=](float x, float y) { return r - std::hypot(x - cx, y - cy) + 0.5f; };
}

Coverage Star(float cx, float cy, float r)
{
    std::array<std::array<float, 2>, 10> corners{};
    for (size_t i = 0; i < corners.size(); ++i) {
        // The corners go round in steps of 36 degrees, alternating outer and inner. The start at
        // -90 degrees is the top, since y grows downwards.
        const float angle = -1.57079633f + static_cast<float>(i) * 0.62831853f;
        const float radius = i % 2 ? r * 0.42f : r;
        corners[i] = {cx + radius * std::cos(angle), cy + radius * std::sin(angle)};
    }
    return [corners](float x, float y) {
        int inside = 0;
        for (int sy = 0; sy < 4; ++sy)
            for (int sx = 0; sx < 4; ++sx) {
                // The point given is the pixel's centre, so half a pixel is taken off to reach its
                // corner; the samples lie at 1/8, 3/8, 5/8 and 7/8 across.
                const float px = x - 0.5f + (sx + 0.5f) / 4.0f, py = y - 0.5f + (sy + 0.5f) / 4.0f;
                bool in = false;
                for (size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
                    const auto& a = corners[i];
                    const auto& b = corners[j];
                    // Even-odd rule: each edge crossed to the right of the sample flips the state.
                    // The first test also rules out level edges, which would divide by zero in the
                    // second.
                    if ((a[1] > py) != (b[1] > py) && px < (b[0] - a[0]) * (py - a[1]) / (b[1] - a[1]) + a[0])
                        in = !in;
                }
                inside += in ? 1 : 0;
            }
        return static_cast<float>(inside) / 16.0f;
    };
}

Coverage Ring(float cx, float cy, float r, float width)
{
    // r is the middle of the band, with half the width on either side: radius 14 and width 5 cover
    // distances 11.5 to 16.5.
    return [=](float x, float y) { return width / 2.0f - std::fabs(std::hypot(x - cx, y - cy) - r) + 0.5f; };
}

Coverage Box(float x0, float y0, float x1, float y1, float radius)
{
    return [=](float x, float y) {
        // The nearest point of the box shrunk by the radius; measuring from there rounds the
        // corners. Each side must be at least twice the radius, or the clamp limits cross.
        const float cx = std::clamp(x, x0 + radius, x1 - radius), cy = std::clamp(y, y0 + radius, y1 - radius);
        return radius - std::hypot(x - cx, y - cy) + 0.5f;
    };
}

Coverage Segment(float ax, float ay, float bx, float by, float width)
{
    return [=](float x, float y) {
        const float dx = bx - ax, dy = by - ay;
        // Clamping t to the segment gives it round ends reaching half the width past a and b. The
        // two ends must differ, as their squared distance is the divisor.
        const float t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
        return width / 2.0f - std::hypot(x - (ax + t * dx), y - (ay + t * dy)) + 0.5f;
    };
}

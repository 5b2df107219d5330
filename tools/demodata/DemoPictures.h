// The demo's pictures drawn in code: text set in a TrueType face and laid onto a picture, and
// the few shapes the screens use.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/datakit/PakWriter.h"
#include "tools/datakit/Picture.h"

using Rgb = std::array<uint8_t, 3>;

// One line of text as 8-bit coverage, rows from the top.
struct TextBand {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> coverage;
};

// The line at a pixel size in the face of the file: false with a message when the face cannot be
// read or the size does not fit the rasteriser's cells.
bool SetText(const char* face, const std::u32string& text, uint8_t pixelSize, TextBand& band, std::string& error);

// Lays the text onto the picture, centred on (x, y), in the colour; a picture with alpha becomes
// opaque where the text covers it.
void Stamp(Picture& picture, const TextBand& band, int32_t x, int32_t y, const Rgb& color);

// The colour from a to b at t in [0, 1].
Rgb Mix(const Rgb& a, const Rgb& b, float t);

// An RGB picture graded from the top colour to the bottom one.
Picture VerticalGradient(uint32_t width, uint32_t height, const Rgb& top, const Rgb& bottom);

// The picture as a PNG entry of the archive: false with a message when it cannot be written.
bool AddPng(PakWriter& pak, const std::string& name, const Picture& picture, std::string& error);

// The same as a JPEG entry, for a large opaque picture.
bool AddJpeg(PakWriter& pak, const std::string& name, const Picture& picture, std::string& error);

// The picture behind a level's intro text while the level loads, stretched over the whole screen:
// the level's scene dimmed, and a plain panel where the text stands, its lines wrapped to the
// screen less 200 and centred, clear of the small loading sprite in the lower right corner.
inline constexpr uint32_t DEMO_INTRO_WIDTH = 1024, DEMO_INTRO_HEIGHT = 768;
struct DemoBox {
    float x0, y0, x1, y1;
};
inline constexpr DemoBox DEMO_INTRO_PANEL = {72.0f, 244.0f, 952.0f, 524.0f};
Picture IntroPicture(const Picture& scene);

// Pictures are painted over transparent black, each shape with its coverage of a pixel.
using Coverage = std::function<float(float x, float y)>;

struct Canvas {
    Canvas(uint32_t width, uint32_t height);

    void Paint(const Rgb& color, float opacity, const Coverage& coverage);
    // Text centred on (x, y); the pixels it covers become opaque.
    bool Write(const char* face, const std::u32string& text, uint8_t size, int32_t x, int32_t y, const Rgb& color,
               std::string& error);

    Picture picture;
};

Coverage Disc(float cx, float cy, float r);
// A five-pointed star of outer radius r around (cx, cy), point up, sampled 4 x 4 per pixel.
Coverage Star(float cx, float cy, float r);
Coverage Ring(float cx, float cy, float r, float width);
Coverage Box(float x0, float y0, float x1, float y1, float radius = 0.0f);
Coverage Segment(float ax, float ay, float bx, float by, float width);

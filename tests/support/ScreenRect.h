// Where the recording renderer's draws put things on the screen: a draw's vertices through the
// matrix it was drawn with, gathered into rectangles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <ostream>
#include <vector>

#include "tests/support/RecordingEngine.h"

// A rectangle of the screen, grown point by point; empty until then.
struct ScreenRect {
    float x0 = std::numeric_limits<float>::infinity(), y0 = std::numeric_limits<float>::infinity();
    float x1 = -std::numeric_limits<float>::infinity(), y1 = -std::numeric_limits<float>::infinity();

    void Add(const CVector3& p);
    bool Empty() const { return x0 > x1; }
    bool Overlaps(const ScreenRect& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
    CVector3 Centre() const { return CVector3((x0 + x1) / 2.0f, (y0 + y1) / 2.0f, 0.0f); }
};

std::ostream& operator<<(std::ostream& out, const ScreenRect& r);

// The vertices first to first + count of the draw (to its last one at most), each through the
// draw's matrix.
ScreenRect DrawnRect(const RecordedDraw& draw, size_t first = 0, size_t count = std::numeric_limits<size_t>::max());

// Where the draws put a group of the mesh, every group for -1.
ScreenRect DrawnRect(const std::vector<RecordedDraw>& draws, const C3DObject* mesh, int32_t group = -1);

// The quads of six vertices the draws of a mesh put down (a font's glyphs), in draw order.
std::vector<ScreenRect> DrawnQuads(const std::vector<RecordedDraw>& draws, const C3DObject* mesh);

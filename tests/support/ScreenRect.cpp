/*
 * Turns recorded draws into screen rectangles that tests can compare. Each vertex passes through
 * its draw's own matrix, and rectangles merge by their corners. The draws must have kept their
 * vertices, or the results stay empty.
 */
#include "tests/support/ScreenRect.h"

#include <algorithm>

void ScreenRect::Add(const CVector3& p)
{
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
}

std::ostream& operator<<(std::ostream& out, const ScreenRect& r)
{
    return out << "(" << r.x0 << ", " << r.y0 << ") to (" << r.x1 << ", " << r.y1 << ")";
}

ScreenRect DrawnRect(const RecordedDraw& draw, size_t first, size_t count)
{
    CMathHelper math;
    ScreenRect rect;
    // Clamps without computing first + count, which could overflow. With 8 vertices and first 6,
    // the default count gives 6 + 2 = 8; first 10 gives 10 and no loop.
    const size_t end = first + std::min(count, draw.vertices.size() - std::min(first, draw.vertices.size()));
    for (size_t v = first; v < end; ++v) {
        CVector3 at;
        math.Vec3TransformCoord(&at, &draw.vertices[v].position, &draw.matrix);
        rect.Add(at);
    }
    return rect;
}

ScreenRect DrawnRect(const std::vector<RecordedDraw>& draws, const C3DObject* mesh, int32_t group)
{
    ScreenRect rect;
    for (const RecordedDraw& draw : draws) {
        if (draw.object != mesh || (group != -1 && draw.group != group))
            continue;
        const ScreenRect drawn = DrawnRect(draw);
        // Adding an empty rectangle's infinite corners would stretch the union to infinity.
        if (!drawn.Empty()) {
            rect.Add(CVector3(drawn.x0, drawn.y0, 0.0f));
            rect.Add(CVector3(drawn.x1, drawn.y1, 0.0f));
        }
    }
    return rect;
}

std::vector<ScreenRect> DrawnQuads(const std::vector<RecordedDraw>& draws, const C3DObject* mesh)
{
    constexpr size_t QUAD = 6;
    std::vector<ScreenRect> quads;
    for (const RecordedDraw& draw : draws)
        if (draw.object == mesh)
            for (size_t v = 0; v + QUAD <= draw.vertices.size(); v += QUAD)
                quads.push_back(DrawnRect(draw, v, QUAD));
    return quads;
}

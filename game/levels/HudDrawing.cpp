/*
 * Writes one white quad into a locked mesh as a group with its own four vertices and four indices;
 * group 3, for example, takes vertices 12 to 15.
 */
#include "game/levels/HudDrawing.h"

#include "engine/render/3DObject.h"
#include "game/levels/LevelConstants.h"

void SetQuad(C3DObject* mesh, int32_t group, const QuadCorners& corners)
{
    const auto first = static_cast<uint32_t>(4 * group);
    for (uint32_t c = 0; c < 4; ++c) {
        const QuadCorner& k = corners[c];
        mesh->SetVertex(first + c, k.x, k.y, 0.0f, WHITE, k.u, k.v, 0, 0, 0, 0);
    }
    mesh->SetGroup(group, 4 * group, 4, 4 * group, 4, 2, PRIMITIVE_TRIANGLE_STRIP, 1, group);
    mesh->SetIndexRange(first, 4);
}

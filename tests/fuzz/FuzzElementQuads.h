// Quads under the elements of a layered screen, for fuzz targets whose screens place things by
// their elements' groups: group i is the square of element i's radius around its centre (a
// group beyond the elements is empty), as a list of two triangles in both meshes.
#pragma once

#include <cstdint>

#include "engine/render/3DObject.h"
#include "engine/render/3DObjectIndex.h"
#include "ui/screens/ScreenLayered.h"

inline void GiveElementQuads(CScreenLayered& screen, uint32_t groups)
{
    for (C3DObject* mesh : {screen.m_pDisplayObject, screen.m_pCollisionObject}) {
        if (!mesh || !groups || mesh->Create(groups, 4 * groups, 6 * groups) < 0)
            continue;
        mesh->Lock();
        for (uint32_t g = 0; g < groups; ++g) {
            const bool element = g < screen.m_nElements;
            const CVector3 c = element ? screen.m_pElements[g].m_vCenter : CVector3(0, 0, 0);
            const float r = element ? screen.m_pElements[g].m_fRadius : 0.0f;
            const float x[4] = {c.x - r, c.x + r, c.x + r, c.x - r}, y[4] = {c.y - r, c.y - r, c.y + r, c.y + r};
            const float u[4] = {0, 1, 1, 0}, v[4] = {0, 0, 1, 1};
            for (uint32_t k = 0; k < 4; ++k)
                mesh->SetVertex(4 * g + k, x[k], y[k], 0.0f, 0xFFFFFFFFu, u[k], v[k], 0, 0, 0, 0);
            const uint32_t quad[6] = {0, 1, 2, 0, 2, 3};
            for (uint32_t k = 0; k < 6; ++k)
                mesh->SetIndex(6 * g + k, 4 * g + quad[k]);
            mesh->SetGroup(static_cast<int32_t>(g), 0, static_cast<int32_t>(4 * groups), static_cast<int32_t>(6 * g), 6,
                           2, PRIMITIVE_TRIANGLE_LIST, 0, -1);
        }
        mesh->Finalize(false);
    }
}

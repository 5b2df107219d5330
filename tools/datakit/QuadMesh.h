// Meshes of flat textured quads, one group each, for the layered menus of fixtures and demo data:
// each quad a triangle strip of four vertices with uv (0, 0) at its top left, its own picture.
#pragma once

#include <string>
#include <vector>

#include "tools/datakit/Mesh3dxWriter.h"

struct QuadSpec {
    std::string texture; // 8-bit archive name of the group's picture
    float x = 0.0f;      // centre, in the mesh's units (y grows downwards)
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// Group g draws quads[g]; draw order follows the list.
Mesh BuildQuadMesh(const std::vector<QuadSpec>& quads);

// The pick shapes of the quads: group g holds quads[g] as a list of two triangles (six indices),
// untextured, as the pointer hit test walks its indices three at a time.
Mesh BuildCollisionQuadMesh(const std::vector<QuadSpec>& quads);

/*
 * Turns a list of centred quads into a mesh with one group per quad and four vertices that no
 * other group shares. Both builders place the corners in the same order (left top, right top, left
 * bottom, right bottom) and number indices within the group. They differ in the primitive, in the
 * indices it needs and in the texture data.
 */
#include "tools/datakit/QuadMesh.h"

#include <cstdint>
#include <utility>

#include "engine/render/3DObjectIndex.h"

Mesh BuildQuadMesh(const std::vector<QuadSpec>& quads)
{
    Mesh mesh;
    mesh.components = Mesh3dxWriter::kPosition | Mesh3dxWriter::kDiffuse | Mesh3dxWriter::kUV |
                      Mesh3dxWriter::kTextureName | Mesh3dxWriter::kTextureKind | Mesh3dxWriter::kTextureFlags;
    // Indices restart at 0 in each group, so none exceeds 3 however many quads there are.
    mesh.indexSize = 1;
    for (size_t g = 0; g < quads.size(); ++g) {
        const QuadSpec& quad = quads[g];
        MeshGroup group;
        // A strip needs as many indices as vertices, so one start serves both: quad 2 begins at
        // vertex 8 and index 8.
        const auto first = static_cast<int32_t>(4 * g);
        group.record = {static_cast<int32_t>(g), first, 4, first, 4, 2, PRIMITIVE_TRIANGLE_STRIP, 1};
        group.textureName = quad.texture;
        mesh.groups.push_back(group);
        const float left = quad.x - quad.width / 2, right = quad.x + quad.width / 2;
        // With y growing downwards the top is the smaller value: y 100 and height 40 give 80 and
        // 120.
        const float top = quad.y - quad.height / 2, bottom = quad.y + quad.height / 2;
        const float corners[4][4] = {
            {left, top, 0, 0}, {right, top, 1, 0}, {left, bottom, 0, 1}, {right, bottom, 1, 1}};
        for (uint32_t k = 0; k < 4; ++k) {
            MeshVertex v;
            v.position = {corners[k][0], corners[k][1], 0};
            v.uv = {corners[k][2], corners[k][3]};
            mesh.vertices.push_back(v);
            mesh.indices.push_back(k);
        }
    }
    return mesh;
}

Mesh BuildCollisionQuadMesh(const std::vector<QuadSpec>& quads)
{
    Mesh mesh;
    mesh.components = Mesh3dxWriter::kPosition | Mesh3dxWriter::kDiffuse;
    mesh.indexSize = 1;
    for (size_t g = 0; g < quads.size(); ++g) {
        const QuadSpec& quad = quads[g];
        MeshGroup group;
        // Six indices go with four vertices, so the starts part ways: quad 2 begins at vertex 8
        // but index 12.
        const auto firstVertex = static_cast<int32_t>(4 * g), firstIndex = static_cast<int32_t>(6 * g);
        group.record = {static_cast<int32_t>(g), firstVertex, 4, firstIndex, 6, 2, PRIMITIVE_TRIANGLE_LIST, 1};
        mesh.groups.push_back(group);
        const float left = quad.x - quad.width / 2, right = quad.x + quad.width / 2;
        const float top = quad.y - quad.height / 2, bottom = quad.y + quad.height / 2;
        for (const auto& [x, y] : {std::pair{left, top}, {right, top}, {left, bottom}, {right, bottom}}) {
            MeshVertex v;
            v.position = {x, y, 0};
            mesh.vertices.push_back(v);
        }
        // Both triangles share the edge 1-2, and 2, 1, 3 keeps the winding of 0, 1, 2.
        for (const uint32_t k : {0u, 1u, 2u, 2u, 1u, 3u})
            mesh.indices.push_back(k);
    }
    return mesh;
}

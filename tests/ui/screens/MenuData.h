// Menu files for the tests: a ".3dx" of full quads centred on the origin, one group per layer,
// and the ".raw" with its header, its definition and its layers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/3DObjectIndex.h"
#include "tools/datakit/Mesh3dxWriter.h"
#include "tools/datakit/SceneDescriptionWriter.h"

// Group g is a w x h quad around the origin (a triangle strip, uv (0, 0) at its top left) with
// texture g.
inline std::vector<uint8_t> LayerMesh(const std::vector<std::string>& textures, float w, float h)
{
    Mesh mesh;
    mesh.components = Mesh3dxWriter::kPosition | Mesh3dxWriter::kDiffuse | Mesh3dxWriter::kUV |
                      Mesh3dxWriter::kTextureName | Mesh3dxWriter::kTextureKind | Mesh3dxWriter::kTextureFlags;
    mesh.indexSize = 1;
    for (size_t g = 0; g < textures.size(); ++g) {
        MeshGroup group;
        const auto first = static_cast<int32_t>(4 * g);
        group.record = {static_cast<int32_t>(g), first, 4, first, 4, 2, PRIMITIVE_TRIANGLE_STRIP, 1};
        group.textureName = textures[g];
        mesh.groups.push_back(group);
        const float corners[4][4] = {{-w / 2, -h / 2, 0, 0}, {w / 2, -h / 2, 1, 0}, {-w / 2, h / 2, 0, 1},
                                     {w / 2, h / 2, 1, 1}};
        for (uint32_t k = 0; k < 4; ++k) {
            MeshVertex v;
            v.position = {corners[k][0], corners[k][1], 0};
            v.uv = {corners[k][2], corners[k][3]};
            mesh.vertices.push_back(v);
            mesh.indices.push_back(k);
        }
    }
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(Mesh3dxWriter::Build(mesh, 16, out, error)) << error;
    return out;
}

// The body of a menu file, without the header the world checks.
inline std::vector<uint8_t> MenuBody(const MenuPart& menu, size_t elements = 0)
{
    LayeredDefinition definition;
    definition.elements.resize(elements);
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(SceneDescriptionWriter::AppendLayered(out, definition, error)) << error;
    SceneDescriptionWriter::AppendMenu(out, menu);
    return out;
}

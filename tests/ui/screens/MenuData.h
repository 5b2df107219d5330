// Menu files for the tests: a ".3dx" of full quads centred on the origin, one group per layer,
// and the ".raw" with its header, its definition and its layers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/datakit/Mesh3dxWriter.h"
#include "tools/datakit/QuadMesh.h"
#include "tools/datakit/SceneDescriptionWriter.h"

// Group g is a w x h quad around the origin with texture g.
inline std::vector<uint8_t> LayerMesh(const std::vector<std::string>& textures, float w, float h)
{
    std::vector<QuadSpec> quads;
    quads.reserve(textures.size());
    for (const std::string& texture : textures)
        quads.push_back({texture, 0.0f, 0.0f, w, h});
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(Mesh3dxWriter::Build(BuildQuadMesh(quads), 16, out, error)) << error;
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

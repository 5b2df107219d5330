// Writes ".3dx" meshes of versions 2, 4, 8 and 16 from a plain description, for fixtures and demo
// data. Each version is laid out here from the format itself, independently of the game's reader.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct MeshVertex {
    std::array<float, 3> position{};
    std::array<float, 3> normal{};
    uint32_t diffuse = 0xFFFFFFFFu;  // ARGB
    uint32_t specular = 0xFF000000u; // ARGB
    std::array<float, 2> uv{};
};

struct MeshGroup {
    // draw order, first vertex, vertex count, first index, index count, primitive count,
    // primitive type, cull mode
    std::array<int32_t, 8> record{};
    std::string textureName; // 8-bit
    uint32_t kind = 1;
    uint32_t flags = 0x52;
    // diffuse rgba, ambient rgba, specular rgba, emissive rgba, power
    std::array<float, 17> material{1, 1, 1, 0, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1, 20};
};

struct Mesh {
    uint32_t components = 0; // the header's component word
    std::vector<MeshGroup> groups;
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices; // relative to each group's first vertex
    uint32_t indexSize = 0;        // version 16: 1 stores 16-bit indices
};

class Mesh3dxWriter {
public:
    static constexpr uint32_t kPosition = 0x10000;
    static constexpr uint32_t kNormal = 0x20000;
    static constexpr uint32_t kDiffuse = 0x40000;
    static constexpr uint32_t kSpecular = 0x80000;
    static constexpr uint32_t kUV = 0x100000;
    static constexpr uint32_t kMaterial = 0x400000;
    static constexpr uint32_t kTextureName = 0x800000;
    static constexpr uint32_t kTextureKind = 0x1000000;
    static constexpr uint32_t kTextureFlags = 0x2000000;

    // Versions 4 and 2 store each group's own vertices and indices, taken from the ranges of its
    // record; version 2 rebuilds the record on reading, so only counts, type and cull are kept.
    static bool Build(const Mesh& mesh, uint32_t version, std::vector<uint8_t>& out, std::string& error);
};

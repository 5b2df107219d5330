// One mesh as a plain record, independent of any renderer: the step between a mesh file or a mesh
// builder and the renderer's mesh (C3DObject::LoadFromRaw, C3DObject::SaveToRaw).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/MathHelper.h"
#include "core/PackerFile.h"
#include "core/Result.h"
#include "core/Stream.h"
#include "core/WorldObject.h"
#include "engine/render/3DMaterial.h"
#include "engine/render/3DObjectIndex.h"
#include "engine/render/3DTexture.h"
#include "engine/render/RenderConstants.h"

inline constexpr size_t RAW_NAME_CHARS = 260;

using RawName = std::array<char, RAW_NAME_CHARS>; // 8-bit, terminated inside

// Components of a mesh file: the header word of a ".3dx" file and the argument of SaveObjectToFile.
inline constexpr uint32_t RAW_POSITION = 0x10000;
inline constexpr uint32_t RAW_NORMAL = 0x20000;
inline constexpr uint32_t RAW_DIFFUSE = 0x40000;
inline constexpr uint32_t RAW_SPECULAR = 0x80000;
inline constexpr uint32_t RAW_UV = 0x100000;
inline constexpr uint32_t RAW_MATERIAL = 0x400000;
inline constexpr uint32_t RAW_TEXTURE_NAME = 0x800000;
inline constexpr uint32_t RAW_TEXTURE_KIND = 0x1000000;
inline constexpr uint32_t RAW_TEXTURE_FLAGS = 0x2000000;
inline constexpr uint32_t RAW_VERTEX_COMPONENTS = RAW_POSITION | RAW_NORMAL | RAW_DIFFUSE | RAW_SPECULAR | RAW_UV;
// The texture kind and flags of a group whose file gives none.
inline constexpr uint32_t RAW_DEFAULT_TEXTURE_KIND = RESOURCE_SHARED;
inline constexpr uint32_t RAW_DEFAULT_TEXTURE_FLAGS = TEXTURE_LINEAR_ALPHA;

// The counts say how much of each array is in use; LoadFromRaw refuses a record whose arrays are
// shorter than its counts.
struct C3DObjectRawData {
    uint32_t m_nIndices = 0;
    uint32_t m_nVertices = 0;
    uint32_t m_nGroups = 0;
    CMatrix4 m_matTransform{};
    // 1: the indices were (or are to be) stored as 16-bit values in a mesh file; else 32-bit.
    uint32_t m_nIndexSize = 0;
    std::vector<uint32_t> m_anIndices;

    // Per vertex.
    std::vector<CVector3> m_avPositions;
    std::vector<uint32_t> m_adwDiffuse;  // ARGB
    std::vector<uint32_t> m_adwSpecular; // ARGB
    std::vector<CVector2> m_avUV;
    std::vector<CVector3> m_avNormals;

    // Per group.
    std::vector<C3DGroupRecord> m_aGroups;
    std::vector<C3DMaterial> m_aMaterials;
    std::vector<RawName> m_aGroupNames;
    std::vector<RawName> m_aTextureNames;
    std::vector<uint32_t> m_adwTextureKinds; // the kind and flags the texture loaders take
    std::vector<uint32_t> m_adwTextureFlags;
};

// Why a record cannot become a mesh (arrays shorter than their counts, a group range outside the
// totals, an index beyond its group's vertices), for the log; null when it is sound.
const char16_t* CheckRawData(const C3DObjectRawData& data, int32_t* badGroup);

class C3DObjectRaw : public CWorldObject {
public:
    explicit C3DObjectRaw(WorldData* worldData) : CWorldObject(worldData) {}
    ~C3DObjectRaw() override;
    C3DObjectRaw(const C3DObjectRaw&) = delete;
    C3DObjectRaw& operator=(const C3DObjectRaw&) = delete;

    // A zeroed record with every array of its count, identity transform, default materials:
    // 0, or ERR_OUT_OF_MEMORY (also the world's last error).
    virtual RESULT Create(uint32_t groupCount, uint32_t vertexCount, uint32_t indexCount);
    virtual RESULT Release();
    // ".3dx" meshes from a block or the archive entry found last; 0 or ERR_FAILED
    // (ERR_OUT_OF_MEMORY when the record cannot be made). Other formats are refused.
    virtual RESULT MakeObjectFromAddress(const void* block, uint32_t size, const char16_t* name);
    virtual RESULT LoadObjectFromPacker(PackerFile* packerEntry);
    // A ".3dx", ".obj" or ".3ds" file, chosen by the extension.
    virtual RESULT LoadObjectFromFile(const char16_t* path);
    virtual RESULT SaveObjectToFile(const char16_t* path, uint32_t componentFlags);

    // Building a record group by group: AddGroups, then AddVertex (each vertex is also one index of
    // its group), SetGroupTexture, and Finalize to lay out the ranges and indices. A group number
    // outside the record gives ERR_FAILED; a failed allocation ERR_OUT_OF_MEMORY (also the world's
    // last error). A refused call leaves the record as it was.
    //
    // Appends a group made from other's group (its vertices, type, cull mode and texture name, with
    // kind 1 and flags 0x52). Other must be another object, with that group's vertices inside it.
    virtual RESULT AppendGroup(int32_t group, const C3DObjectRaw* other);
    // Appends count groups of that primitive type and cull mode, named name unless it is null or
    // empty, with no vertices, no texture and the default material. Makes an empty record first
    // when there is none.
    virtual RESULT AddGroups(uint32_t count, int32_t primitiveType, int32_t cullMode, const char* name);
    virtual RESULT AddVertex(int32_t group, float x, float y, float z, uint32_t diffuse, float u, float v, float nx,
                             float ny, float nz, uint32_t specular);
    virtual RESULT SetGroupTexture(int32_t group, const char* name, uint32_t kind, uint32_t flags);
    // Primitive counts from the index counts, ranges laid end to end in group order, and each
    // group's indices 0 .. n - 1; the index total becomes the sum of the groups' index counts.
    virtual RESULT Finalize();

    // Reads a ".3dx" mesh of version 2, 4, 8 or 16 from the size bytes at data.
    RESULT Read3DX(const uint8_t* data, size_t size);
    // Reads at most limit bytes of the stream, then Read3DX.
    RESULT Read3DX(CStream* stream, uint64_t limit);
    // Writes the record as a version-16 ".3dx" mesh with the given components.
    RESULT Write3DX(CStream* stream, uint32_t componentFlags);

    // A Wavefront OBJ file of the two exporters the game knows, one triangle-list group per "g"
    // line. A missing file gives ERR_FILE_OPEN, also in the world's last error.
    RESULT LoadOBJ(const char16_t* path);
    // The OBJ text in the size bytes at data: UTF-16LE units (after an optional byte-order mark)
    // or, when the second byte is not 0, 8-bit characters.
    RESULT ReadOBJ(const uint8_t* data, size_t size);
    // A 3DS file through lib3ds: one triangle-list group per material, in the file's order.
    RESULT Load3DS(const char16_t* path);

    C3DObjectRawData* m_pData = nullptr; // owned; null when empty
};

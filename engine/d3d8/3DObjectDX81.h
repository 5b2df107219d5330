// The Direct3D 8 meshes: vertices in a dynamic write-only system-memory vertex buffer in the
// layout of their FVF, the fixed states of each mesh recorded once in a device state block, and
// one indexed draw per group.
//
// Vertices are reached only while the mesh is locked (Lock .. Finalize). Diffuse and specular are
// stored as D3DCOLOR (ARGB), texture coordinates as given (v = 0 is the top row).
#pragma once

#include <cstdint>

#include "engine/render/3DObjectInterleaved.h"
#include "platform/d3d8/D3D8Resource.h"

class IDirect3DDevice8;

// A format's FVF and where its components lie.
struct DX81VertexLayout {
    uint32_t fvf;
    InterleavedLayout vertex;
};

// The two-set format: XYZ | NORMAL | DIFFUSE | SPECULAR | TEX2. (0x3D2 would declare three sets and
// a 56-byte vertex, so the last vertex would be read past the buffer.)
inline constexpr DX81VertexLayout DX81_LAYOUT_LIT{0x1D2, {40, 12, 24, 28, 32, -1}};
inline constexpr DX81VertexLayout DX81_LAYOUT_LIT_TEX2{0x2D2, {48, 12, 24, 28, 32, 40}};
inline constexpr DX81VertexLayout DX81_LAYOUT_POINT{0x042, {16, -1, 12, -1, -1, -1}};
inline constexpr DX81VertexLayout DX81_LAYOUT_SCREEN{0x142, {24, -1, 12, -1, 16, -1}};

// The Direct3D primitive of a group primitive type; 0 for an unknown type.
DWORD DX81PrimitiveType(int32_t primitiveType);

class C3DObjectDX81 : public C3DObjectInterleaved {
public:
    // Colours are stored as given (D3DCOLOR) and v = 0 is the top row, as Direct3D reads them.
    C3DObjectDX81(WorldData* worldData, const DX81VertexLayout& layout)
        : C3DObjectInterleaved(worldData, layout.vertex, VertexConventions{false, false}), m_layoutFVF(layout.fvf)
    {
    }
    ~C3DObjectDX81() override;

    RESULT Init() override;
    RESULT Release() override;
    void Render() override;
    void RenderGroup(int32_t group) override;
    void Draw() override;
    void DrawGroup(int32_t group) override;
    void SetupGroup(int32_t group) override;
    void DrawPrimitives(int32_t unused, int32_t start, int32_t count, int32_t primitiveType, int32_t cullMode) override;
    void* GetVertexBuffer(uint8_t* stride) override;
    RESULT Create(uint32_t groupCount, uint32_t vertexCount, uint32_t indexCount) override;
    // Fails without buffers, or when the vertices cannot be locked.
    RESULT Lock() override;
    RESULT Finalize(bool buildState) override;
    RESULT BuildRenderState() override;
    // A mesh whose block went with a lost device records it again first.
    void ApplyRenderState() override;
    RESULT OnResetDevice() override;
    RESULT OnLostDevice() override;

    IDirect3DVertexBuffer8* m_pVertexBuffer = nullptr;
    uint32_t m_nStride = 0;
    uint32_t m_dwFVF = 0;
    uint32_t m_dwUsage = 0;
    uint8_t* m_pLockedVertices = nullptr;
    uint32_t m_hStateBlock = 0;

protected:
    bool IsPoint() const { return ObjectFormat(m_dwCreateFlags) == OBJECT_FORMAT_POINT; }
    // Only while locked.
    uint8_t* VertexRecords(size_t* bytes) override;

private:
    IDirect3DDevice8* Device() const;
    void ReleaseVertexBuffer();
    void DeleteStateBlock();
    // The draw-time states of Render; RenderGroup leaves the depth test as it is.
    void SetDrawStates(IDirect3DDevice8* device, bool depthTest);
    // Transform, world matrix, stream and shaders.
    void SetStream(IDirect3DDevice8* device);
    // Material and textures of one group; objectColor adds the untextured fallback.
    void SetGroupStages(IDirect3DDevice8* device, int32_t group, bool objectColor);
    void DrawRecord(IDirect3DDevice8* device, const C3DGroupRecord& record);
    // Drawing step `position` draws the group its record names.
    void RenderStep(IDirect3DDevice8* device, int32_t position);

    const uint32_t m_layoutFVF;
};

class C3DObjectDX81Lit : public C3DObjectDX81 {
public:
    explicit C3DObjectDX81Lit(WorldData* worldData) : C3DObjectDX81(worldData, DX81_LAYOUT_LIT) {}
};

class C3DObjectDX81LitTex2 : public C3DObjectDX81 {
public:
    explicit C3DObjectDX81LitTex2(WorldData* worldData) : C3DObjectDX81(worldData, DX81_LAYOUT_LIT_TEX2) {}
};

class C3DObjectDX81Point : public C3DObjectDX81 {
public:
    explicit C3DObjectDX81Point(WorldData* worldData) : C3DObjectDX81(worldData, DX81_LAYOUT_POINT) {}
};

// Drawn with the 2D projection.
class C3DObjectDX81Screen : public C3DObjectDX81 {
public:
    explicit C3DObjectDX81Screen(WorldData* worldData) : C3DObjectDX81(worldData, DX81_LAYOUT_SCREEN) {}
    void ApplyTransform() override;
};

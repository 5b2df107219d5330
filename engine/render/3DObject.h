// The mesh of the engine: vertices in one of four formats, an index buffer whose primitive groups
// are drawn in a chosen order, one material and two texture stages per group, an object colour,
// and the creation and render flags that decide the vertex format, the index width, pending
// normals and every render state.
//
// Meshes are made and destroyed only by the renderer (C3DEngine::CreateObject, DestroyObject).
// The base here holds the shared bodies; C3DObjectPrivate adds normals and texture binding, and
// each renderer adds vertex storage and drawing per format.
#pragma once

#include <cstdint>

#include "core/MathHelper.h"
#include "core/PackerFile.h"
#include "core/Result.h"
#include "core/WorldData.h"
#include "engine/render/3DMaterial.h"
#include "engine/render/3DObjectIndex.h"
#include "engine/render/RenderConstants.h"
#include "engine/render/Renderable.h"

class C3DEngine;
class C3DObjectRaw;
class C3DTexture;

// Creation flags (m_dwCreateFlags). The vertex format is the first of the four format bits set,
// in the order LIT, LIT_TEX2, POINT, SCREEN.
inline constexpr uint32_t OBJECT_FORMAT_LIT = 0x2;      // position, normal, diffuse, specular, uv0
inline constexpr uint32_t OBJECT_FORMAT_LIT_TEX2 = 0x4; // the same and uv1
inline constexpr uint32_t OBJECT_FORMAT_POINT = 0x8;    // position, diffuse; drawn as point sprites
inline constexpr uint32_t OBJECT_FORMAT_SCREEN = 0x10;  // position, diffuse, uv0; 2D projection
inline constexpr uint32_t OBJECT_FORMAT_MASK = 0x1E;
inline constexpr uint32_t OBJECT_FLAT_NORMALS = 0x2000;
inline constexpr uint32_t OBJECT_SMOOTH_NORMALS = 0x4000;
inline constexpr uint32_t OBJECT_INDEX16 = 0x8000;
inline constexpr uint32_t OBJECT_INDEX32 = 0x10000;
inline constexpr uint32_t OBJECT_COLOR = 0x20000;

// Render flags (m_dwRenderFlags).
inline constexpr uint32_t RENDER_LIGHTS = 0x1;
inline constexpr uint32_t RENDER_LIGHTING = 0x2;
inline constexpr uint32_t RENDER_FOG = 0x4;
inline constexpr uint32_t RENDER_ALPHA = 0x8;
inline constexpr uint32_t RENDER_SPECULAR = 0x10;
inline constexpr uint32_t RENDER_MATERIAL = 0x20;
inline constexpr uint32_t RENDER_CULL_NONE = 0x40;
inline constexpr uint32_t RENDER_CULL_CW = 0x80;
inline constexpr uint32_t RENDER_CULL_CCW = 0x100;
inline constexpr uint32_t RENDER_STATE_BLOCK = 0x400;
inline constexpr uint32_t RENDER_TEXTURE0 = 0x800;
inline constexpr uint32_t RENDER_TEXTURE1 = 0x1000;
inline constexpr uint32_t RENDER_ALPHA_TEST = 0x2000;
inline constexpr uint32_t RENDER_WIREFRAME = 0x4000;
inline constexpr uint32_t RENDER_ZTEST = 0x8000;
inline constexpr uint32_t RENDER_ZWRITE = 0x10000;
inline constexpr uint32_t RENDER_OBJECT_COLOR = 0x20000;

// The format bit of creation flags; 0 when none is set.
uint32_t ObjectFormat(uint32_t createFlags);

class C3DObject : public IRenderable {
public:
    explicit C3DObject(WorldData* worldData);
    ~C3DObject() override;

    virtual RESULT Init();
    // Back to the empty state: drops the index buffer and the texture references the mesh owns.
    virtual RESULT Release();
    virtual void Update();
    void Render() override;
    void RenderGroup(int32_t group) override;
    void SetTexture(C3DTexture* texture, int32_t stage) override;
    void SetGroupTexture(C3DTexture* texture, int32_t group, int32_t stage) override;
    uint32_t SetAlpha(int32_t alpha) override;
    void SetColor(uint32_t argb) override;
    virtual void ApplyTransform();
    virtual void Draw();
    virtual void DrawGroup(int32_t group);
    virtual void SetupGroup(int32_t group);
    virtual void DrawPrimitives(int32_t unused, int32_t start, int32_t count, int32_t primitiveType, int32_t cullMode);
    virtual void EndRender(int32_t unused);
    virtual void* GetIndexBuffer(uint8_t* indexSize);
    virtual void* GetVertexBuffer(uint8_t* stride);
    virtual RESULT Create(uint32_t groupCount, uint32_t vertexCount, uint32_t indexCount);
    virtual RESULT Lock();
    virtual void SetIndex(uint32_t i, uint32_t value);
    virtual uint32_t GetIndex(uint32_t i);
    virtual void SetVertex(uint32_t i, float x, float y, float z, uint32_t diffuse, float u, float v, float nx,
                           float ny, float nz, uint32_t specular);
    virtual void SetVertexPosition(uint32_t i, const CVector3* position);
    virtual void SetVertexUV0(uint32_t i, const float uv[2]);
    virtual void SetVertexUV1(uint32_t i, const float uv[2]);
    virtual void SetVertexNormal(uint32_t i, const CVector3* normal);
    virtual void SetVertexDiffuse(uint32_t i, uint32_t argb);
    virtual void SetVertexSpecular(uint32_t i, uint32_t argb);
    // Null outputs are skipped.
    virtual void GetVertex(uint32_t i, CVector3* position, uint32_t* diffuse, float* uv0, CVector3* normal,
                           uint32_t* specular);
    virtual CVector3* GetVertexPosition(CVector3* out, uint32_t i);
    virtual float* GetVertexUV0(float* out, uint32_t i);
    virtual float* GetVertexUV1(float* out, uint32_t i);
    virtual CVector3* GetVertexNormal(CVector3* out, uint32_t i);
    virtual uint32_t GetVertexDiffuse(uint32_t i);
    virtual uint32_t GetVertexSpecular(uint32_t i);
    // The group's eight record words, in record order; unchanged for a group outside the table.
    virtual void GetGroupRecord(int32_t group, int32_t record[8]);
    virtual void GetGroup(int32_t group, int32_t* baseVertex, int32_t* vertexCount, int32_t* startIndex,
                          int32_t* indexCount, int32_t* primitiveCount, int32_t* primitiveType, int32_t* cullMode,
                          int32_t* drawOrder);
    // Ends a fill: pending normals, then (with buildState) the recorded render state.
    virtual RESULT Finalize(bool buildState);
    virtual uint32_t SetPrimitiveType(int32_t type);
    virtual void SetGroupPrimitiveType(int32_t group, int32_t type);
    virtual int32_t GetGroupPrimitiveType(int32_t group);
    virtual uint32_t SetCullMode(int32_t mode);
    virtual void SetGroupCullMode(int32_t group, int32_t mode);
    virtual int32_t GetGroupCullMode(int32_t group);
    virtual void ComputeFlatNormals();
    virtual void ComputeSmoothNormals();
    // Point size := (world point-sprite maximum - minimum) x factor.
    virtual void SetPointSize(float factor);

    // Texture binding; the base refuses to load and binds nothing.
    virtual RESULT MakeTextureFromAddress(uint32_t kind, uint32_t textureFlags, const void* address, uint32_t size,
                                          int32_t stage, const char16_t* name);
    virtual RESULT MakeOneTextureFromAddress(uint32_t kind, uint32_t textureFlags, const void* address, uint32_t size,
                                             int32_t group, int32_t stage, const char16_t* name);
    virtual RESULT LoadTextureFromPacker(uint32_t kind, uint32_t textureFlags, PackerFile* packerEntry, int32_t stage);
    virtual RESULT LoadOneTextureFromPacker(uint32_t kind, uint32_t textureFlags, PackerFile* packerEntry,
                                            int32_t group, int32_t stage);
    virtual RESULT LoadTextureFromFile(uint32_t kind, uint32_t textureFlags, const char16_t* path, int32_t stage);
    virtual RESULT LoadOneTextureFromFile(uint32_t kind, uint32_t textureFlags, const char16_t* path, int32_t group,
                                          int32_t stage);
    virtual RESULT SaveTextureToFile(const char16_t* path);
    virtual C3DTexture* GetGroupTexture(int32_t group, int32_t stage);
    virtual RESULT ReleaseTextures(int32_t stage);
    virtual RESULT ReleaseGroupTexture(int32_t group, int32_t stage);

    // Object loaders: each reads a temporary mesh record and builds the mesh with LoadFromRaw.
    virtual RESULT MakeObjectFromAddress(const void* data, uint32_t size, const char16_t* name);
    virtual RESULT MakeObjectFromAddressEx(const void* data, uint32_t size, const char16_t* name,
                                           PackerLookupFunc packerLookup);
    virtual RESULT LoadObjectFromPacker(PackerFile* packerEntry);
    virtual RESULT LoadObjectFromPackerEx(PackerFile* packerEntry, AddressLookupFunc addressLookup);
    virtual RESULT LoadObjectFromFile(const char16_t* path, const char16_t* texturePathPrefix);
    virtual RESULT LoadObjectFromFileEx(const char16_t* path, const char16_t* texturePathPrefix,
                                        AddressLookupFunc addressLookup, PackerLookupFunc packerLookup);
    virtual RESULT SaveObjectToFile(const char16_t* path, uint32_t componentFlags);
    // Builds the mesh from a record in memory. The record is checked whole first: a group whose
    // draw order, type, cull mode, ranges or index values do not fit the record fails the load
    // with ERR_FAILED and leaves the mesh as it was. A group texture that cannot be loaded gives
    // ERR_MISSING_TEXTURE and "Missing file: %s", and the load goes on.
    virtual RESULT LoadFromRaw(const C3DObjectRaw* raw, AddressLookupFunc addressLookup, PackerLookupFunc packerLookup,
                               const char16_t* texturePathPrefix);
    virtual RESULT SaveToRaw(C3DObjectRaw* raw, uint32_t componentFlags);

    // Mesh builders (3DObjectShapes.cpp). Each replaces the geometry, the groups and the texture
    // bindings, and keeps the render flags. Zero counts, sizes beyond the 32-bit group records
    // and a source that is this mesh are refused with ERR_FAILED before anything changes.
    //
    // CreateShape: a SHAPE_ type with its record of 3DObjectShapes.h, which may be written back
    // (segment counts clamped in place).
    virtual RESULT CreateShape(int32_t type, void* params);
    // One group per source group, positions moved by each source's current matrix. Without a
    // prefix every copied texture entry takes a reference of its own; a texture that is not shared
    // is left unbound and the result is ERR_FAILED. With a prefix the textures are loaded again
    // from prefix + name; one that fails gives ERR_FAILED and the merge goes on.
    virtual RESULT Merge(C3DObject** objects, int32_t count, const char16_t* texturePathPrefix);
    // A line list: from each source vertex (moved by the source's matrix) along its normal.
    virtual RESULT CreateNormalLines(C3DObject** objects, int32_t count, float length, uint32_t argb);

    virtual RESULT BuildRenderState();
    virtual void ApplyRenderState();

    // The bounds lock the mesh and end with Finalize(false).
    virtual RESULT GetBoundingBox(CVector3* min, CVector3* max, bool transformed);
    virtual RESULT GetGroupBoundingBox(int32_t group, CVector3* min, CVector3* max, bool transformed);
    virtual RESULT GetUVBounds(float min[2], float max[2]);
    virtual RESULT GetGroupUVBounds(int32_t group, float min[2], float max[2]);
    virtual RESULT GetUV1Bounds(float min[2], float max[2]);
    virtual RESULT GetGroupUV1Bounds(int32_t group, float min[2], float max[2]);
    // Tests the triangle-list groups against the ray from p1 along p1 - p0; a negative distance
    // is a hit on the p0 side of p1. cache (three vertex numbers, cache[0] -1 for none) is tried
    // first and keeps the last hit.
    virtual float PickSegment(const CVector3* p0, const CVector3* p1, int32_t cache[3]);
    virtual RESULT OnResetDevice();
    virtual RESULT OnLostDevice();
    virtual void OnChanged();
    virtual void OnTextureChanged(int32_t stage);

    uint32_t ResetIndices();
    uint32_t SetIndexRange(uint32_t first, uint32_t count);
    void SetGroup(int32_t group, int32_t baseVertex, int32_t vertexCount, int32_t startIndex, int32_t indexCount,
                  int32_t primitiveCount, int32_t primitiveType, int32_t cullMode, int32_t drawOrder);

    // The texture entry of group and stage; null outside the table.
    C3DTexture** TextureEntry(int32_t group, int32_t stage);
    // Binds a texture together with one reference the caller hands over: the entry owns it from
    // now on and gives it back when it is rebound or released, as a loaded texture's. An entry
    // outside the mesh takes nothing (ERR_FAILED), and the reference stays with the caller.
    RESULT AdoptGroupTexture(C3DTexture* texture, int32_t group, int32_t stage);

    uint32_t m_color = 0xFFFFFFFFu;
    uint32_t m_nVertices = 0;
    uint32_t m_nGroups = 0;
    char16_t* m_pName = nullptr; // owned
    uint32_t m_dwCreateFlags = 0;
    uint32_t m_dwRenderFlags = 0;
    C3DObjectIndex* m_pObjectIndex = nullptr;        // owned, made by Create
    C3DObjectIndex* m_pCurrentObjectIndex = nullptr; // used for filling and drawing
    // Stage 0 and stage 1 of each group: entry [group * 2 + stage]. What the renderer draws.
    C3DTexture** m_ppTextures = nullptr;
    C3DMaterial* m_pMaterials = nullptr;
    float m_fPointSize = 0.0f;

    // The renderer that made the mesh; set before Init.
    C3DEngine* m_p3DEngine = nullptr;
    // The reference each entry holds, in the same layout: set only by the loaders, so that a
    // pointer bound with the plain setters is never released by the mesh.
    C3DTexture** m_ppOwnedTextures = nullptr;

protected:
    // Drops the owned reference of one entry and empties both tables' entry.
    void ReleaseEntry(uint32_t entry);
    // The group's record in the current index buffer; null without one or out of range.
    C3DGroupRecord* CurrentGroupRecord(int32_t group) const
    {
        return m_pCurrentObjectIndex ? m_pCurrentObjectIndex->GetGroupRecord(group) : nullptr;
    }
};

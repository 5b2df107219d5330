// A renderer without a device, for tests. It implements the renderer interface over memory:
// meshes keep their vertices and indices, locks are answered, textures keep their size, and
// every draw and every device-facing call is recorded. The renderer-independent code, and the
// screens and levels built on it, then run without a display.
//
// Pictures decode through the real loaders unless a test turns on fake pictures: the texture
// loaders then find them by source name (path, entry name or block name) in m_fakePictures,
// without decoding anything.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/MathHelper.h"
#include "core/World.h"
#include "core/WorldData.h"
#include "engine/render/3DEnginePrivate.h"
#include "engine/render/3DObjectIndex.h"
#include "engine/render/3DObjectPrivate.h"
#include "engine/render/3DShader.h"
#include "engine/render/3DStencilShadow.h"
#include "engine/render/3DTexture.h"
#include "engine/render/3DView.h"

class CRecordingEngine;

// A vertex of a recorded mesh.
struct RecordedVertex {
    CVector3 position;
    CVector3 normal;
    uint32_t diffuse;
    uint32_t specular;
    float uv0[2];
    float uv1[2];
};

// One group drawn by Render or RenderGroup, with the state it was drawn with; with the engine's
// m_bKeepVertices, also the vertices its indices reached at that moment, in index order.
struct RecordedDraw {
    const C3DObject* object;
    int32_t group;
    C3DGroupRecord record;
    C3DTexture* textures[2];
    uint32_t color;
    CMatrix4 matrix;
    bool screen; // drawn with the 2D projection
    std::vector<RecordedVertex> vertices;
};

class CRecordingObjectIndex : public C3DObjectIndex {
public:
    using C3DObjectIndex::C3DObjectIndex;

    RESULT Release() override;
    void* GetIndexBuffer(uint8_t* indexSize) override;
    RESULT Create(uint32_t groupCount, uint32_t indexCount) override;
    void Lock() override;
    // A 16-bit buffer keeps the low 16 bits; an index outside the buffer is ignored.
    void SetIndex(uint32_t i, uint32_t value) override;
    uint32_t GetIndex(uint32_t i) override;
    void Unlock(int32_t unused) override;

    std::vector<uint16_t> m_an16;
    std::vector<uint32_t> m_an32;
    bool m_bLocked = false;
};

// One mesh class for the four formats: components the format lacks are dropped on write and read
// back as zero, as a renderer's vertex layout would.
class CRecordingObject : public C3DObjectPrivate {
public:
    using Vertex = RecordedVertex;

    CRecordingObject(WorldData* worldData, CRecordingEngine* engine) : C3DObjectPrivate(worldData), m_pRecorder(engine)
    {
    }

    RESULT Release() override;
    void Render() override;
    void RenderGroup(int32_t group) override;
    void* GetVertexBuffer(uint8_t* stride) override;
    RESULT Create(uint32_t groupCount, uint32_t vertexCount, uint32_t indexCount) override;
    RESULT Lock() override;
    void SetVertex(uint32_t i, float x, float y, float z, uint32_t diffuse, float u, float v, float nx, float ny,
                   float nz, uint32_t specular) override;
    void SetVertexPosition(uint32_t i, const CVector3* position) override;
    void SetVertexUV0(uint32_t i, const float uv[2]) override;
    void SetVertexUV1(uint32_t i, const float uv[2]) override;
    void SetVertexNormal(uint32_t i, const CVector3* normal) override;
    void SetVertexDiffuse(uint32_t i, uint32_t argb) override;
    void SetVertexSpecular(uint32_t i, uint32_t argb) override;
    void GetVertex(uint32_t i, CVector3* position, uint32_t* diffuse, float* uv0, CVector3* normal,
                   uint32_t* specular) override;
    CVector3* GetVertexPosition(CVector3* out, uint32_t i) override;
    float* GetVertexUV0(float* out, uint32_t i) override;
    float* GetVertexUV1(float* out, uint32_t i) override;
    CVector3* GetVertexNormal(CVector3* out, uint32_t i) override;
    uint32_t GetVertexDiffuse(uint32_t i) override;
    uint32_t GetVertexSpecular(uint32_t i) override;
    // Unlocks after the shared finalize, as a renderer does.
    RESULT Finalize(bool buildState) override;
    RESULT BuildRenderState() override;

    bool HasNormals() const;
    bool HasSpecular() const;
    bool HasUV0() const;
    bool HasUV1() const;

    CRecordingEngine* m_pRecorder;
    std::vector<Vertex> m_aVertices;
    bool m_bLocked = false;
    int m_nFinalizes = 0;
    int m_nRenderStates = 0; // BuildRenderState calls

private:
    Vertex* At(uint32_t i) { return i < m_aVertices.size() ? &m_aVertices[i] : nullptr; }
    void RecordGroup(int32_t group);
};

class CRecordingTexture : public C3DTexture {
public:
    CRecordingTexture(WorldData* worldData, CRecordingEngine* engine) : C3DTexture(worldData), m_pRecorder(engine) {}
    ~CRecordingTexture() override;

    RESULT Release() override;
    RESULT Create(uint16_t width, uint16_t height, uint8_t bpp, const uint8_t* pixels, const char16_t* name) override;
    RESULT MakeTextureFromAddress(const void* address, uint32_t size, const char16_t* name) override;
    RESULT LoadTextureFromPacker(PackerFile* packerEntry) override;
    RESULT LoadTextureFromFile(const char16_t* path) override;
    // The texel at (u, v), v = 0 being the top row, as ARGB from the kept pixels; 0 when empty.
    uint32_t GetPixel(float u, float v) override;
    // Recorded as "CopyFromScreen"; the pixels stay.
    RESULT CopyFromScreen(bool subImage, bool screenSize, bool luminance, int32_t stage) override;

    CRecordingEngine* m_pRecorder;
    std::vector<uint8_t> m_aPixels; // bottom-up rows, as given to Create

private:
    RESULT LoadFake(const char16_t* source, const char16_t* name);
};

class CRecordingView : public C3DView {
public:
    CRecordingView(WorldData* worldData, CRecordingEngine* engine) : C3DView(worldData), m_pRecorder(engine) {}

    void Apply3D() override;
    void Apply2D() override;
    RESULT ApplyGamma() override;
    RESULT SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) override;

    CRecordingEngine* m_pRecorder;
    bool m_b2D = false; // which projection was applied last
};

class CRecordingEngine : public C3DEnginePrivate {
public:
    struct FakePicture {
        uint16_t width;
        uint16_t height;
        uint8_t bpp;
    };

    explicit CRecordingEngine(WorldData* worldData) : C3DEnginePrivate(worldData) {}
    ~CRecordingEngine() override;

    RESULT Load(HWND hWnd) override;
    RESULT Unload() override;
    RESULT SetLight(int32_t index) override;
    RESULT PointSpriteInit() override;
    RESULT FogingInit() override;
    RESULT BeginRender() override;
    RESULT EndRender() override;
    void Clear() override;
    RESULT CheckCaps() override;

    void Call(const std::string& call) { m_calls.push_back(call); }
    CRecordingView* View() { return static_cast<CRecordingView*>(m_pView); }

    std::vector<std::string> m_calls;
    std::vector<RecordedDraw> m_draws;
    std::map<std::u16string, FakePicture> m_fakePictures;
    bool m_bFakePictures = false;
    bool m_bKeepVertices = false; // each draw keeps the vertices it reached
    int m_nPictureLoads = 0;      // texture loads that reached a decoder, fake or real
    int m_nTexturesDeleted = 0;

protected:
    C3DObject* NewObject(uint32_t format) override;
    C3DObjectIndex* NewIndexBuffer(uint32_t indexType) override;
    C3DTexture* NewTexture() override;
    C3DShader* NewShader() override;
    C3DStencilShadow* NewStencilShadow() override;
};

// A zeroed WorldData with the default video settings, a maths helper and a loaded recording
// engine; the engine is unloaded and deleted with it. The data's world is a bare CWorld whose
// renderer slot holds the engine, for objects that reach the renderer through the world.
class CRecordingWorld {
public:
    CRecordingWorld();
    ~CRecordingWorld();
    CRecordingWorld(const CRecordingWorld&) = delete;
    CRecordingWorld& operator=(const CRecordingWorld&) = delete;

    WorldData* Data() { return m_pData.get(); }
    CRecordingEngine& Engine() { return *m_pEngine; }

private:
    std::unique_ptr<WorldData> m_pData;
    CMathHelper m_math;
    std::unique_ptr<CRecordingEngine> m_pEngine;
    std::unique_ptr<CWorld> m_pWorld;
};

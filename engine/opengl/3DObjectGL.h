// The OpenGL meshes: vertices in system memory in the layout GL's client arrays read, each group
// of a static mesh compiled into a display list at Finalize(1), and meshes whose colour is set at
// draw time (OBJECT_COLOR) drawn from the arrays with glDrawElements.
//
// Stored diffuse words are A<<24 | B<<16 | G<<8 | R, so that their bytes are R, G, B, A for
// glColorPointer; stored v coordinates are 1 - v. Setters and getters convert both.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/3DObjectPrivate.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the stored diffuse word is read as R, G, B, A bytes");

// Byte offsets in one vertex; -1 for a component the format lacks.
struct GLVertexLayout {
    uint8_t stride;
    int8_t normal, diffuse, specular, uv0, uv1;
};

class C3DObjectIndexGL;

class C3DObjectGL : public C3DObjectPrivate {
public:
    C3DObjectGL(WorldData* worldData, const GLVertexLayout& layout) : C3DObjectPrivate(worldData), m_layout(layout) {}
    ~C3DObjectGL() override = default;

    RESULT Release() override;
    void Render() override;
    void RenderGroup(int32_t group) override;
    void ApplyTransform() override;
    void Draw() override;
    void DrawGroup(int32_t group) override;
    void SetupGroup(int32_t group) override;
    void DrawPrimitives(int32_t group, int32_t start, int32_t count, int32_t primitiveType, int32_t cullMode) override;
    void EndRender(int32_t unused) override;
    void* GetVertexBuffer(uint8_t* stride) override;
    RESULT Create(uint32_t groupCount, uint32_t vertexCount, uint32_t indexCount) override;
    RESULT Lock() override;
    RESULT Finalize(bool buildLists) override;
    RESULT BuildRenderState() override;
    void ApplyRenderState() override { BuildRenderState(); }
    RESULT OnResetDevice() override { return 0; }
    RESULT OnLostDevice() override { return 0; }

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

    virtual void PopTransform();
    virtual void RestoreState();
    virtual void DrawGroupImmediate(const C3DGroupRecord* record);
    void SetVertexArray(int32_t firstVertex);
    void SetTexCoordArray(int32_t firstVertex);
    void SetNormalArray(int32_t firstVertex);
    void SetColorArray(int32_t firstVertex);

    std::vector<uint8_t> m_pVertices;

protected:
    bool IsScreen() const { return ObjectFormat(m_dwCreateFlags) == OBJECT_FORMAT_SCREEN; }

private:
    uint8_t* At(uint32_t i, int offset);
    C3DObjectIndexGL* Indices() const;
    const C3DGroupRecord* OrderedRecord(int32_t position) const;
    void ApplyCull(const C3DGroupRecord& record);
    void ResetTextureUnits();
    void ApplyTextures(int32_t recordIndex);
    void DrawRecord(int32_t recordIndex, const C3DGroupRecord& record, bool withArrays);
    void SetArrays(const C3DGroupRecord& record);

    GLVertexLayout m_layout;
    bool m_bPushed = false; // whether the open transform pushed the modelview
};

inline constexpr GLVertexLayout GL_LAYOUT_SCREEN{24, -1, 12, -1, 16, -1};
inline constexpr GLVertexLayout GL_LAYOUT_POINT{16, -1, 12, -1, -1, -1};
inline constexpr GLVertexLayout GL_LAYOUT_LIT_TEX2{48, 12, 24, 28, 32, 40};
inline constexpr GLVertexLayout GL_LAYOUT_LIT{40, 12, 24, 28, 32, -1};

class C3DObjectGLScreen : public C3DObjectGL {
public:
    explicit C3DObjectGLScreen(WorldData* worldData) : C3DObjectGL(worldData, GL_LAYOUT_SCREEN) {}
};
class C3DObjectGLPoint : public C3DObjectGL {
public:
    explicit C3DObjectGLPoint(WorldData* worldData) : C3DObjectGL(worldData, GL_LAYOUT_POINT) {}
};
class C3DObjectGLLitTex2 : public C3DObjectGL {
public:
    explicit C3DObjectGLLitTex2(WorldData* worldData) : C3DObjectGL(worldData, GL_LAYOUT_LIT_TEX2) {}
};
class C3DObjectGLLit : public C3DObjectGL {
public:
    explicit C3DObjectGLLit(WorldData* worldData) : C3DObjectGL(worldData, GL_LAYOUT_LIT) {}
};

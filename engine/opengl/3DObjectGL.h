// The OpenGL meshes: vertices in system memory in the layout GL's client arrays read, each group
// of a static mesh compiled into a display list at Finalize(1), and meshes whose colour is set at
// draw time (OBJECT_COLOR) drawn from the arrays with glDrawElements.
//
// Stored diffuse words are A<<24 | B<<16 | G<<8 | R, so that their bytes are R, G, B, A for
// glColorPointer; stored v coordinates are 1 - v. Setters and getters convert both.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/3DObjectInterleaved.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the stored diffuse word is read as R, G, B, A bytes");

class C3DObjectIndexGL;

class C3DObjectGL : public C3DObjectInterleaved {
public:
    C3DObjectGL(WorldData* worldData, const InterleavedLayout& layout)
        : C3DObjectInterleaved(worldData, layout, VertexConventions{true, true})
    {
    }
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
    uint8_t* VertexRecords(size_t* bytes) override;

private:
    C3DObjectIndexGL* Indices() const;
    const C3DGroupRecord* OrderedRecord(int32_t position) const;
    void ApplyCull(const C3DGroupRecord& record);
    void ResetTextureUnits();
    void ApplyTextures(int32_t recordIndex);
    void DrawRecord(C3DObjectIndexGL* indices, int32_t recordIndex, const C3DGroupRecord& record, bool withArrays);
    void SetArrays(const C3DGroupRecord& record);

    bool m_bPushed = false; // whether the open transform pushed the modelview
};

inline constexpr InterleavedLayout GL_LAYOUT_SCREEN{24, -1, 12, -1, 16, -1};
inline constexpr InterleavedLayout GL_LAYOUT_POINT{16, -1, 12, -1, -1, -1};
inline constexpr InterleavedLayout GL_LAYOUT_LIT_TEX2{48, 12, 24, 28, 32, 40};
inline constexpr InterleavedLayout GL_LAYOUT_LIT{40, 12, 24, 28, 32, -1};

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

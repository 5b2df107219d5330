// A rectangular frame of any size drawn from nine textures: four corners of fixed size, four
// edges that stretch along one axis and a body that fills the middle. One screen mesh holds the
// nine quads, one group each, and is rewritten at every new size.
//
// The frame draws itself the way a mesh does, so object containers hold it in place of one; the
// mesh operations it has no use for do nothing. It borrows its nine textures: they stay the
// caller's, who destroys them once after the frame's Release.
#pragma once

#include <cstdint>

#include "core/MathHelper.h"
#include "core/Result.h"
#include "engine/render/Renderable.h"

class C3DObject;
class C3DTexture;

class CNinePatchFrame : public IRenderable {
public:
    // The parts, in group order.
    static constexpr int kParts = 9;

    explicit CNinePatchFrame(WorldData* worldData);
    // Release must have run.
    ~CNinePatchFrame() override = default;

    virtual RESULT Init() { return 0; }
    // Destroys the mesh; always 0.
    virtual RESULT Release();
    virtual void Update() {}
    // The mesh in the frame's colour at the frame's current matrix.
    void Render() override;
    // A container's group and texture never replace the frame's nine.
    void RenderGroup(int32_t) override {}
    void SetTexture(C3DTexture*, int32_t) override {}
    void SetGroupTexture(C3DTexture*, int32_t, int32_t) override {}
    uint32_t SetAlpha(int32_t alpha) override;
    void SetColor(uint32_t argb) override { m_color = argb; }
    // The mesh with its groups and textures (part g on group g, stage 0) and no vertices yet:
    // 0, or ERR_FAILED without a mesh.
    virtual RESULT Create(C3DTexture* const textures[kParts]);

    // Lays the frame out centred on its origin, every edge on a whole pixel, and returns its
    // (left, top, right, bottom). Needs the mesh of Create.
    CVector4 SetSize(float width, float height, float border, uint32_t vertexColor);

    uint32_t m_color = 0xFFFFFFFFu;
    C3DObject* m_pObject = nullptr; // owned
    float m_fWidth = 0.0f;          // as last given to SetSize, not rounded
    float m_fHeight = 0.0f;
};

// Shadows of up to N meshes (casters) cast away from the first world light with the stencil
// technique. The base builds each caster's shadow volume from the silhouette of the triangles
// that face the light; each renderer draws the volumes.
#pragma once

#include <cstdint>
#include <vector>

#include "core/MathHelper.h"
#include "core/Result.h"
#include "core/WorldObject.h"

class C3DObject;

struct StencilCaster {
    C3DObject* m_pObject = nullptr; // not owned; null = slot unused
    CMatrix4* m_pMatrix = nullptr;  // not owned
    CVector3 m_vBoxMin{3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
    CVector3 m_vBoxMax{-3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
    std::vector<CVector3> m_avSides; // two triangles per silhouette edge
    int32_t m_nCapacity = 0;         // points per array
    int32_t m_nSideCount = 0;
    std::vector<CVector3> m_avCaps; // the two ends of the volume
    int32_t m_nCapCount = 0;
};

class C3DStencilShadow : public CWorldObject {
public:
    explicit C3DStencilShadow(WorldData* worldData) : CWorldObject(worldData) {}
    ~C3DStencilShadow() override;
    C3DStencilShadow(const C3DStencilShadow&) = delete;
    C3DStencilShadow& operator=(const C3DStencilShadow&) = delete;

    virtual RESULT Init(int32_t casterCount, uint32_t shadowColor);
    virtual RESULT Release();
    // Room for the mesh's vertex count x 200 points per array.
    virtual void SetCaster(int32_t i, C3DObject* object, CMatrix4* matrix, const CVector3* boxMin,
                           const CVector3* boxMax);
    // Points that do not fit the caster's arrays are dropped.
    virtual RESULT BuildVolume(int32_t i);
    virtual void Render(int32_t i);

    uint32_t m_dwShadowColor = 0;
    CMatrix4 m_matrix{};
    uint8_t m_bShowConstruct = 0;
    StencilCaster* m_pCasters = nullptr; // owned
    int32_t m_nCasters = 0;
};

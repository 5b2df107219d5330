// The matrix holder shared by meshes, scene containers and the nine-patch frame: an own 4 x 4
// matrix and a pointer to the current one, which is either the own matrix or one the caller owns.
#pragma once

#include "core/MathHelper.h"
#include "core/WorldObject.h"

class C3DTransform : public CWorldObject {
public:
    explicit C3DTransform(WorldData* worldData);
    ~C3DTransform() override = default;
    C3DTransform(const C3DTransform&) = delete;
    C3DTransform& operator=(const C3DTransform&) = delete;

    // The matrix is used in place, not copied; the caller keeps it alive while it is current.
    virtual void SetMatrixPointer(CMatrix4* matrix);
    // Copies into the current matrix.
    virtual void SetMatrix(const CMatrix4* matrix);
    virtual CMatrix4* ResetMatrixPointer();
    virtual void Identity();
    virtual void SetPosition(const CVector3* position);
    virtual void Translate(const CVector3* offset);
    virtual void RotateZ(float radians);
    virtual void Scale(float factor);
    virtual void ScaleVector(const CVector3* factors);
    virtual void ScaleXYZ(float x, float y, float z);

    CMatrix4 m_matrix{};
    // Every transform operation works on this one; null until the owner points it somewhere.
    CMatrix4* m_pMatrix = nullptr;

protected:
    CMathHelper& Math() const;
};

/*
 * Applies each operation to the current matrix, which is either the object's own or one the caller
 * owns. While m_pMatrix is null the operations do nothing, so SetMatrixPointer or
 * ResetMatrixPointer has to come first. The arithmetic itself is left to the math helper.
 */
#include "engine/render/3DTransform.h"

#include "core/WorldData.h"

namespace {

// The helper keeps no state, so one stands in while a world has none yet.
CMathHelper g_defaultMath;

} // namespace

C3DTransform::C3DTransform(WorldData* worldData) : CWorldObject(worldData) {}

CMathHelper& C3DTransform::Math() const
{
    // Covers both a null world and a world whose helper is not set yet.
    if (m_pWorldData && m_pWorldData->m_pMathHelper)
        return *m_pWorldData->m_pMathHelper;
    return g_defaultMath;
}

void C3DTransform::SetMatrixPointer(CMatrix4* matrix) { m_pMatrix = matrix; }

void C3DTransform::SetMatrix(const CMatrix4* matrix)
{
    if (m_pMatrix && matrix)
        *m_pMatrix = *matrix;
}

CMatrix4* C3DTransform::ResetMatrixPointer()
{
    // Only the pointer changes: the own matrix keeps its last values until Identity or SetMatrix
    // writes it.
    m_pMatrix = &m_matrix;
    return m_pMatrix;
}

void C3DTransform::Identity()
{
    if (m_pMatrix)
        Math().MatrixIdentity(m_pMatrix);
}

void C3DTransform::SetPosition(const CVector3* position)
{
    if (m_pMatrix && position)
        Math().MatrixSetTranslation(m_pMatrix, position);
}

void C3DTransform::Translate(const CVector3* offset)
{
    if (m_pMatrix && offset)
        Math().MatrixTranslateVec3(m_pMatrix, offset);
}

void C3DTransform::RotateZ(float radians)
{
    if (m_pMatrix)
        Math().MatrixRotateZInPlace(m_pMatrix, radians);
}

void C3DTransform::Scale(float factor)
{
    if (m_pMatrix)
        Math().MatrixScaleUniform(m_pMatrix, factor);
}

void C3DTransform::ScaleVector(const CVector3* factors)
{
    if (m_pMatrix && factors)
        Math().MatrixScaleVec3(m_pMatrix, factors);
}

void C3DTransform::ScaleXYZ(float x, float y, float z)
{
    if (m_pMatrix)
        Math().MatrixScale(m_pMatrix, x, y, z);
}

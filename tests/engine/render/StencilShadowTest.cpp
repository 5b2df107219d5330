/*
 * Builds a stencil shadow volume for a flat unit quad and checks its vertex counts with the light
 * behind the quad and then in front of it. The mesh is filled between Lock and Finalize before it
 * becomes a caster, and BuildVolume runs again after each move of the light so that the counts
 * follow.
 */
#include "engine/render/3DStencilShadow.h"

#include <gtest/gtest.h>

#include "engine/render/3DObject.h"
#include "tests/support/RecordingEngine.h"

namespace {

TEST(StencilShadowTest, TheVolumeIsBuiltFromTheSilhouetteFacingTheLight)
{
    CRecordingWorld world;
    CRecordingEngine& engine = world.Engine();
    C3DObject* mesh = engine.CreateObject(OBJECT_FORMAT_LIT, 0);
    ASSERT_EQ(mesh->Create(1, 4, 6), 0);
    mesh->Lock();
    const CVector3 corners[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    for (uint32_t v = 0; v < 4; ++v)
        mesh->SetVertexPosition(v, &corners[v]);
    // Both triangles wind the same way, so their shared edge runs 1 to 2 in the first and 2 to 1
    // in the second.
    const uint32_t quad[6] = {0, 1, 2, 2, 1, 3};
    for (uint32_t k = 0; k < 6; ++k)
        mesh->SetIndex(k, quad[k]);
    mesh->SetGroup(0, 0, 4, 0, 6, 2, PRIMITIVE_TRIANGLE_LIST, 0, -1);
    mesh->Finalize(true);

    C3DStencilShadow* shadow = engine.CreateStencilShadow(2, 0x80000000u);
    ASSERT_NE(shadow, nullptr);
    CMatrix4 matrix;
    world.Data()->m_pMathHelper->MatrixIdentity(&matrix);
    const CVector3 boxMin(-100, -100, -100), boxMax(100, 100, 100);
    shadow->SetCaster(0, mesh, &matrix, &boxMin, &boxMax);
    shadow->SetCaster(5, mesh, &matrix, &boxMin, &boxMax);

    // Lit from behind: both triangles face the light and their shared edge cancels.
    world.Data()->m_aLights[0].m_afPosition[2] = -10.0f;
    EXPECT_EQ(shadow->BuildVolume(0), 0);
    // Two triangles have six edges; dropping the shared one from both leaves four, at six side
    // vertices each: 24.
    EXPECT_EQ(shadow->m_pCasters[0].m_nSideCount, 4 * 6);
    EXPECT_EQ(shadow->m_pCasters[0].m_nCapCount, 4 * 6);
    EXPECT_EQ(shadow->m_pCasters[0].m_avSides[2].z, 100.0f); // pushed away from the light, clamped
    // Lit from the front: nothing faces the light.
    world.Data()->m_aLights[0].m_afPosition[2] = 10.0f;
    EXPECT_EQ(shadow->BuildVolume(0), 0);
    EXPECT_EQ(shadow->m_pCasters[0].m_nSideCount, 0);
    EXPECT_EQ(shadow->BuildVolume(1), 0);
    // The mesh now points at the local matrix, so the pointer is reset while that matrix still
    // exists.
    EXPECT_EQ(mesh->m_pMatrix, &matrix);
    mesh->ResetMatrixPointer();

    EXPECT_EQ(engine.DestroyStencilShadow(shadow), 0);
    EXPECT_EQ(engine.DestroyStencilShadow(nullptr), ERR_FAILED);
    EXPECT_EQ(engine.DestroyObject(mesh), 0);
}

} // namespace

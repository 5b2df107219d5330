/*
 * Checks how the view's settings change the sizes and matrices kept in the shared world data.
 * SetOrientation acts on the virtual size, while SetRotation acts on the real size and returns an
 * angle in radians. The 2D projection maps layout pixels to the -1 to 1 range, and UpdateView
 * derives the 3D view matrix from the camera, so it runs after the camera matrix is changed.
 */
#include "engine/render/3DView.h"

#include <gtest/gtest.h>

#include "tests/support/RecordingEngine.h"

namespace {

class ViewTest : public ::testing::Test {
protected:
    CVector3 Project2D(float x, float y)
    {
        const CVector3 p(x, y, 0.0f);
        CVector3 out;
        return *m_world.Data()->m_pMathHelper->Vec3TransformCoord(&out, &p, &m_world.Data()->m_matProjection2D);
    }

    CRecordingWorld m_world;
    WorldData* m_wd = m_world.Data();
    CRecordingView* m_view = m_world.Engine().View();
};

TEST_F(ViewTest, OrientationSwapsTheVirtualSizeOnceAndBack)
{
    m_world.Engine().m_calls.clear();
    m_view->SetOrientation(ORIENTATION_270);
    // The 270 setting has already swapped 1024 x 768; 90 is sideways too, so it must not swap
    // again.
    m_view->SetOrientation(ORIENTATION_90);
    EXPECT_EQ(m_wd->m_wVirtualWidth, 768);
    EXPECT_EQ(m_wd->m_wVirtualHeight, 1024);
    m_view->SetOrientation(ORIENTATION_0);
    EXPECT_EQ(m_wd->m_wVirtualWidth, 1024);
    EXPECT_EQ(m_view->m_bSwapped, 0);
    EXPECT_EQ(m_world.Engine().m_calls.back(), "SetViewport 0 0 1024 768");

    EXPECT_FLOAT_EQ(m_view->SetRotation(ORIENTATION_180), 3.1415927f);
    EXPECT_EQ(m_wd->m_wRealWidth, 1024);
    EXPECT_FLOAT_EQ(m_view->SetRotation(ORIENTATION_90), 1.5707964f);
    EXPECT_EQ(m_wd->m_wRealWidth, 768);
    EXPECT_FLOAT_EQ(m_view->SetRotation(9), 1.5707964f);
    m_view->SetRotation(ORIENTATION_0);
    EXPECT_EQ(m_wd->m_wRealWidth, 1024);
}

TEST_F(ViewTest, TheLayoutProjectionPutsTheOriginTopLeft)
{
    m_view->SetRotation(ORIENTATION_0);
    EXPECT_FLOAT_EQ(m_wd->m_fViewAspect, 1024.0f / 768.0f);
    const CVector3 topLeft = Project2D(0, 0), bottomRight = Project2D(1024, 768);
    EXPECT_FLOAT_EQ(topLeft.x, -1.0f);
    EXPECT_FLOAT_EQ(topLeft.y, 1.0f);
    EXPECT_FLOAT_EQ(bottomRight.x, 1.0f);
    EXPECT_FLOAT_EQ(bottomRight.y, -1.0f);
    EXPECT_FALSE(m_view->m_b2D);

    m_wd->m_matCamera.m[12] = 1.0f;
    m_wd->m_matCamera.m[14] = -5.0f;
    m_view->UpdateView();
    // The view matrix is the inverse of the camera's, so a camera translation of 1 in x and -5 in
    // z becomes -1 and 5.
    EXPECT_FLOAT_EQ(m_wd->m_matView3D.m[12], -1.0f);
    EXPECT_FLOAT_EQ(m_wd->m_matView3D.m[14], 5.0f);
}

} // namespace

// A point mesh drawn before screen meshes, through either renderer module: the screen meshes drawn
// after the sprites show their own texels and their own object colour, in the sprites' frame and
// in the next one. Only the later meshes are probed; the sprites' sizes differ between the modules
// (the OpenGL module attenuates them by distance).
#include <gtest/gtest.h>

#include <cstdint>

#include "core/WorldData.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DObjectIndex.h"
#include "engine/render/3DTexture.h"
#include "tests/support/ModuleGLTest.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr uint32_t kClear = 0xFF000000u;
constexpr FramePixel kRed{255, 0, 0};
constexpr FramePixel kWhite{255, 255, 255};
constexpr FramePixel kGreen{0, 255, 0};
constexpr uint32_t kScreenMesh = OBJECT_FORMAT_SCREEN | OBJECT_COLOR | OBJECT_INDEX16;
// The game's screen-mesh render flags: object colour, texture 0, state block, alpha.
constexpr uint32_t kScreenFlags = 0x20C29;

class PointMeshGLTest : public ModuleGLTest {
protected:
    PointMeshGLTest() : ModuleGLTest(u"Point Mesh GL Test", kWidth, kHeight, kClear) {}

    void TearDown() override
    {
        for (C3DObject* mesh : {m_factor, m_textured, m_points})
            if (mesh) {
                mesh->SetTexture(nullptr, 0);
                Engine().DestroyObject(mesh);
            }
        for (C3DTexture* texture : {m_columns, m_particle})
            if (texture)
                Engine().DestroyTexture(texture);
        ModuleGLTest::TearDown();
    }

    // A 2 x 2 picture, point-sampled and clamped: its left column red, its right one white.
    C3DTexture* Columns()
    {
        C3DTexture* texture = Engine().CreateTexture(0, TEXTURE_MIN_POINT | TEXTURE_MAG_POINT);
        const uint8_t rows[16] = {255, 0, 0, 255, 255, 255, 255, 255, 255, 0, 0, 255, 255, 255, 255, 255};
        EXPECT_EQ(texture->Create(2, 2, 32, rows, u"columns"), 0);
        return texture;
    }

    // A screen quad from (x0, y0) to (x1, y1), white vertices, one strip group.
    C3DObject* Quad(float x0, float y0, float x1, float y1, uint32_t color)
    {
        C3DObject* quad = Engine().CreateObject(kScreenMesh, kScreenFlags);
        EXPECT_EQ(quad->Create(1, 4, 4), 0);
        quad->Lock();
        quad->SetVertex(0, x0, y0, 0, 0xFFFFFFFFu, 0, 0, 0, 0, 0, 0);
        quad->SetVertex(1, x1, y0, 0, 0xFFFFFFFFu, 1, 0, 0, 0, 0, 0);
        quad->SetVertex(2, x0, y1, 0, 0xFFFFFFFFu, 0, 1, 0, 0, 0, 0);
        quad->SetVertex(3, x1, y1, 0, 0xFFFFFFFFu, 1, 1, 0, 0, 0, 0);
        quad->ResetIndices();
        quad->SetGroup(0, 0, 4, 0, 4, 2, PRIMITIVE_TRIANGLE_STRIP, 1, 0);
        quad->SetColor(color);
        quad->Finalize(true);
        return quad;
    }

    void DrawLater()
    {
        m_textured->Render();
        m_factor->Render();
    }

    void ExpectLater(const char* where)
    {
        SCOPED_TRACE(where);
        ExpectAt(40, 176, kRed);
        ExpectAt(88, 176, kWhite);
        ExpectAt(232, 176, kGreen);
        ExpectAt(280, 176, kGreen);
    }

    C3DObject* m_points = nullptr;
    C3DObject* m_textured = nullptr;
    C3DObject* m_factor = nullptr;
    C3DTexture* m_columns = nullptr;
    C3DTexture* m_particle = nullptr;
};

TEST_P(PointMeshGLTest, ScreenMeshesAfterAPointMeshShowTheirTexelsAndTheirColourAlsoAfterAPresent)
{
    Data()->m_fPointSpriteMinSize = 0.0f;
    Data()->m_fPointSpriteMaxSize = 16.0f;
    // Three textured particles in the upper half, ahead of the camera.
    m_points = Engine().CreateObject(OBJECT_FORMAT_POINT | OBJECT_COLOR | OBJECT_INDEX16, kScreenFlags);
    ASSERT_EQ(m_points->Create(1, 3, 3), 0);
    m_points->Lock();
    for (int i = 0; i < 3; ++i)
        m_points->SetVertex(i, float(i - 1) * 20.0f, 25.0f, 100.0f, 0xFFFFFFFFu, 0, 0, 0, 0, 0, 0);
    m_points->ResetIndices();
    m_points->SetGroup(0, 0, 3, 0, 3, 3, PRIMITIVE_POINT_LIST, 0, 0);
    m_points->SetColor(0xFFFFFFFFu);
    m_points->SetPointSize(1.0f);
    m_points->Finalize(true);
    m_particle = Columns();
    m_points->SetTexture(m_particle, 0);
    // In the lower half: the columns picture, then a quad of the object colour alone.
    m_textured = Quad(16, 128, 112, 224, 0xFFFFFFFFu);
    m_columns = Columns();
    m_textured->SetTexture(m_columns, 0);
    m_factor = Quad(208, 128, 304, 224, 0xFF00FF00u);

    ASSERT_EQ(Engine().BeginRender(), 0);
    m_points->Render();
    DrawLater();
    ExpectLater("in the sprites' frame");
    // The frame ends with the sprites.
    m_points->Render();
    ASSERT_EQ(Engine().EndRender(), 0);
    ASSERT_EQ(Engine().BeginRender(), 0);
    DrawLater();
    ExpectLater("in the next frame");
    EXPECT_EQ(Engine().EndRender(), 0);
}

INSTANTIATE_FOR_BOTH_MODULES(PointMeshGLTest);

} // namespace

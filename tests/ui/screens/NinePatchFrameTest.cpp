/*
 * Checks the geometry, texture tiling and drawing of a frame made of nine textured parts, on an
 * engine that records vertices and draws instead of showing them. The fixture makes one 16 x 16
 * texture per part; a test passes them to Create, then calls SetSize, and ExpectPart reads the
 * result from the frame's mesh. Parts are numbered row by row from the top left, so 4 is the
 * centre and 3 to 5 form the middle band. The later tests draw the frame through an object
 * container and check who owns the textures after Release.
 */
#include "ui/screens/NinePatchFrame.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "engine/render/3DEngine.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DObjectContainer.h"
#include "engine/render/3DTexture.h"
#include "tests/ui/screens/ScreenTestWorld.h"

namespace {

// Edges of a part with y growing downwards; su and sv are the texture coordinates at the far
// corner, so 5 means the picture repeats five times.
struct Rect {
    float left, right, top, bottom, su, sv;
};

class NinePatchFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (auto& texture : m_textures) {
            texture = Engine().CreateTexture(1, 0x52);
            ASSERT_EQ(texture->Create(16, 16, 32, nullptr, u"part.png"), 0);
        }
    }
    void TearDown() override
    {
        // The frame goes first, while the textures it was created with still exist.
        m_frame.Release();
        for (C3DTexture* texture : m_textures)
            Engine().DestroyTexture(texture);
    }

    CRecordingEngine& Engine() { return m_world.Engine(); }

    // The four corners of part g as written, in vertex order.
    void ExpectPart(int g, const Rect& r, uint32_t colour = 0xFFFFFFFFu)
    {
        SCOPED_TRACE(g);
        auto* mesh = static_cast<CRecordingObject*>(m_frame.m_pObject);
        const float corners[4][4] = {{r.left, r.top, 0, 0},
                                     {r.right, r.top, r.su, 0},
                                     {r.left, r.bottom, 0, r.sv},
                                     {r.right, r.bottom, r.su, r.sv}};
        for (int k = 0; k < 4; ++k) {
            // Parts share no vertices: part g owns 4 * g to 4 * g + 3, so part 7 starts at 28.
            const CRecordingObject::Vertex& v = mesh->m_aVertices[size_t(4 * g + k)];
            EXPECT_EQ(v.position.x, corners[k][0]) << k;
            EXPECT_EQ(v.position.y, corners[k][1]) << k;
            EXPECT_EQ(v.position.z, 0.0f);
            EXPECT_EQ(v.uv0[0], corners[k][2]) << k;
            EXPECT_EQ(v.uv0[1], corners[k][3]) << k;
            EXPECT_EQ(v.diffuse, colour);
        }
    }

    ScreenTestWorld m_world;
    CNinePatchFrame m_frame{m_world.Data()};
    std::array<C3DTexture*, CNinePatchFrame::kParts> m_textures{};
};

TEST_F(NinePatchFrameTest, SetSizeLaysTheNinePartsOutOnWholePixels)
{
    ASSERT_EQ(m_frame.Create(m_textures.data()), 0);
    // The result is left, top, right and bottom, centred on the origin.
    const CVector4 r = m_frame.SetSize(100, 60, 10, 0xFF806040u);
    EXPECT_EQ(r.x, -50.0f);
    EXPECT_EQ(r.y, -30.0f);
    EXPECT_EQ(r.z, 50.0f);
    EXPECT_EQ(r.w, 30.0f);
    // U = ceil(80 / 16 - 0.5) = 5, V = ceil(40 / 16 - 0.5) = 2 (2.5 goes down).
    const Rect parts[9] = {
        {-50, -40, -30, -20, 1, 1}, {-40, 40, -30, -20, 5, 1}, {40, 50, -30, -20, 1, 1},
        {-50, -40, -20, 20, 1, 2},  {-40, 40, -20, 20, 5, 2},  {40, 50, -20, 20, 1, 2},
        {-50, -40, 20, 30, 1, 1},   {-40, 40, 20, 30, 5, 1},   {40, 50, 20, 30, 1, 1},
    };
    for (int g = 0; g < 9; ++g)
        ExpectPart(g, parts[g], 0xFF806040u);

    // clang-format off
    struct Case {
        const char* what;
        float w, h, b;
        CVector4 result;
        // The y edges of the upper and lower rows, read from parts 1 and 7. With height 15 and
        // borders of 10 the rows keep their full height, so the result spans 20, from -10.5 to
        // 9.5.
        float upperTop, upperBottom, lowerTop, lowerBottom;
        bool middleBand;
    } cases[] = {
        {"an odd width gives the left the extra pixel", 101, 60, 10, {-51, -30, 50, 30}, -30, -20, 20, 30, true},
        {"a border of 0.5 rounds to 0", 100, 60, 0.5f, {-50, -30, 50, 30}, -30, -30, 30, 30, true},
        {"0.6 rounds to 1", 100, 60, 0.6f, {-50, -30, 50, 30}, -30, -29, 29, 30, true},
        {"exactly two borders high", 100, 20, 10, {-50, -10, 50, 10}, -10, 0, 0, 10, false},
        {"less: the rows meet off the pixel grid", 100, 15, 10, {-50, -10.5f, 50, 9.5f}, -10.5f, -0.5f, -0.5f, 9.5f,
         false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One frame is resized in every pass, so vertices left from a taller size would show up
        // here.
        const CVector4 got = m_frame.SetSize(c.w, c.h, c.b, 0xFFFFFFFFu);
        EXPECT_EQ(got.x, c.result.x);
        EXPECT_EQ(got.y, c.result.y);
        EXPECT_EQ(got.z, c.result.z);
        EXPECT_EQ(got.w, c.result.w);
        auto* mesh = static_cast<CRecordingObject*>(m_frame.m_pObject);
        EXPECT_EQ(mesh->m_aVertices[4].position.y, c.upperTop);     // part 1, top left
        EXPECT_EQ(mesh->m_aVertices[6].position.y, c.upperBottom);  // part 1, bottom left
        EXPECT_EQ(mesh->m_aVertices[28].position.y, c.lowerTop);    // part 7, top left
        EXPECT_EQ(mesh->m_aVertices[30].position.y, c.lowerBottom); // part 7, bottom left
        // Without room between the borders, parts 3 to 5 collapse to zero, texture coordinates
        // included.
        if (!c.middleBand)
            for (int g = 3; g <= 5; ++g)
                ExpectPart(g, {0, 0, 0, 0, 0, 0});
    }
    m_frame.SetSize(100.4f, 60.6f, 10, 0xFFFFFFFFu);
    EXPECT_EQ(m_frame.m_fWidth, 100.4f) << "kept as given";
    EXPECT_EQ(m_frame.m_fHeight, 60.6f);
}

TEST_F(NinePatchFrameTest, WithoutAnUpperEdgePictureEachPartShowsItsPictureOnce)
{
    // Changing a copy leaves the fixture all nine textures to destroy.
    std::array<C3DTexture*, CNinePatchFrame::kParts> textures = m_textures;
    textures[1] = nullptr;
    ASSERT_EQ(m_frame.Create(textures.data()), 0);
    m_frame.SetSize(100, 60, 10, 0xFFFFFFFFu);
    // Part 4 still has its own picture, yet it ends at 1, 1 instead of 5, 2: the repeat counts
    // depend on part 1's picture.
    ExpectPart(4, {-40, 40, -20, 20, 1, 1});
}

TEST_F(NinePatchFrameTest, ContainersDrawItWithTheirColourAndMatrixButNeverItsTextures)
{
    ASSERT_EQ(m_frame.Create(m_textures.data()), 0);
    m_frame.SetSize(100, 60, 10, 0xFFFFFFFFu);
    m_frame.SetColor(0xFF112233u);
    // Only the top byte changes; the colour 112233 stays.
    EXPECT_EQ(m_frame.SetAlpha(0x80), 0x80112233u);
    EXPECT_EQ(m_frame.m_color, 0x80112233u);

    C3DObjectContainer* node = Engine().CreateObjectContainer(1, false);
    ASSERT_NE(node, nullptr);
    C3DTexture* other = Engine().CreateTexture(1, 0x52);
    node->SetObject(&m_frame);
    // This texture must not appear in any of the draws below.
    node->SetTexture(other);
    node->SetColor(0xC0FFFFFFu, false, 0);
    const CVector3 at(300, 200, 0);
    node->SetPosition(&at);
    node->Update();
    Engine().m_draws.clear();
    node->Render(0);
    const auto& draws = Engine().m_draws;
    ASSERT_EQ(draws.size(), 9u);
    for (int g = 0; g < 9; ++g) {
        EXPECT_EQ(draws[size_t(g)].group, g);
        EXPECT_EQ(draws[size_t(g)].textures[0], m_textures[size_t(g)]);
        // The node's colour is drawn, not the 0x80112233 set on the frame.
        EXPECT_EQ(draws[size_t(g)].color, 0xC0FFFFFFu);
        EXPECT_EQ(draws[size_t(g)].matrix.m[12], 300.0f);
    }
    Engine().m_draws.clear();
    node->SetGroup(4);
    node->Render(0);
    EXPECT_TRUE(Engine().m_draws.empty()) << "a group of the frame is never drawn alone";
    // The frame must not keep pointing at a matrix of the node, which is destroyed next.
    EXPECT_EQ(m_frame.m_pMatrix, &m_frame.m_matrix);
    Engine().DestroyContainer(node);
    Engine().DestroyTexture(other);
}

TEST_F(NinePatchFrameTest, ReleaseLeavesTheTexturesToTheirMaker)
{
    ASSERT_EQ(m_frame.Create(m_textures.data()), 0);
    EXPECT_EQ(m_frame.Release(), 0);
    EXPECT_EQ(m_frame.m_pObject, nullptr);
    EXPECT_EQ(m_frame.Release(), 0);
    // The one reference left is the maker's, which TearDown gives back.
    for (C3DTexture* texture : m_textures)
        EXPECT_EQ(Engine().GetTextureRefCount(texture), 1u);
}

} // namespace

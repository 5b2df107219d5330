/*
 * Feeds small hand-built definitions and a test archive to a layered menu screen and checks what
 * reaches the engine's list of draws. Load brings in the mesh and LoadFromRaw the layers; Open
 * comes after both and binds the textures, and the Render methods then draw from the layers and
 * m_fAnimation. Close gives back geometry and textures, while the mesh object lives on until
 * Unload. Further tests cover the animation clock, damaged definitions and a missing texture.
 */
#include "ui/screens/ScreenLayeredMenu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/LittleEndian.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DTexture.h"
#include "tests/ui/screens/MenuData.h"
#include "tests/ui/screens/ScreenTestWorld.h"

namespace {

class ScreenLayeredMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PakWriter pak;
        // Screen 0 reads the first mesh and screen 1 the second, whose textures/gone.png is stored
        // nowhere, so only opening screen 1 fails.
        pak.Add("_raw.full.Win32/_menu_0.obj.3dx",
                LayerMesh({"textures/sky.png", "textures/hills.png", "textures/sign.png"}, 1024, 768));
        pak.Add("_raw.full.Win32/_menu_1.obj.3dx", LayerMesh({"textures/sky.png", "textures/gone.png"}, 1024, 768));
        pak.Add("textures/sky.png", std::string_view("p"));
        pak.Add("textures/hills.png", std::string_view("p"));
        pak.Add("textures/sign.png", std::string_view("p"));
        pak.Add("textures/sign.fr.png", std::string_view("p"));
        m_world.UseArchive(pak);
        // The archive entries are one byte long and hold no real picture; the engine takes its
        // pictures from this table by name, so a new texture needs an entry in both.
        for (const char16_t* name :
             {u"textures/sky.png", u"textures/hills.png", u"textures/sign.png", u"textures/sign.fr.png"})
            m_world.Engine().m_fakePictures[name] = {64, 64, 32};
        ASSERT_EQ(m_menu.Load(), 0);
    }
    void TearDown() override
    {
        // Runs even after a test that never opened the menu or has closed it already, and comes
        // before Unload, which drops the mesh.
        m_menu.Close();
        m_menu.Unload();
    }

    // Background at rest (k 0.2), a middle layer hidden by the second flag (k 0.05), a sign
    // hidden by both (k 0.1), and a layer naming a group the mesh does not have.
    static MenuPart ThreeLayers()
    {
        MenuPart menu;
        // The columns are group, first flag, second flag, a field left 0 here, k, X factor and Y
        // factor. Group 7 lies outside the mesh's three groups, so that row must never reach the
        // engine.
        menu.layers = {{0, 0, 0, 0, 0.2f, 0.0f, 0.0f},
                       {1, 0, 1, 0, 0.05f, 10.0f, 20.0f},
                       {2, 1, 1, 0, 0.1f, 30.0f, 40.0f},
                       {7, 0, 0, 0, 0.0f, 0.0f, 0.0f}};
        menu.offsetX = 512.0f;
        menu.offsetY = 384.0f;
        return menu;
    }

    RESULT Define(const std::vector<uint8_t>& body)
    {
        BufferStream stream(body);
        return m_menu.LoadFromRaw(&stream);
    }

    ScreenTestWorld m_world;
    CScreenLayeredMenu m_menu{m_world.Data(), 0};
};

TEST_F(ScreenLayeredMenuTest, EachOperationDrawsItsLayersAtTheirScaleAndOffset)
{
    ASSERT_EQ(Define(MenuBody(ThreeLayers())), 0);
    ASSERT_EQ(m_menu.Open(), 0);
    EXPECT_EQ(m_menu.m_bObjectsLoaded, 1);
    // The scene matrix scales the whole screen by 2: each layer's matrix is built over it.
    m_world.Data()->m_pMathHelper->MatrixScaleUniform(&m_world.Game().m_mtxScene, 2.0f);
    // Parallax adds pointer offset times factor: layer 1 goes to 512 + 1 * 10 = 522 and 384 - 1 *
    // 20 = 364. Slide halfway adds 0.5 * 100 * 10 = 500 and 0.5 * 50 * 20 = 500 instead. The
    // background has factors of 0 and stays put.
    m_world.Game().m_vPointerOffset = CVector3(1.0f, -1.0f, 0.0f);
    m_menu.m_vSlide = CVector3(100.0f, 50.0f, 0.0f);

    struct Layer {
        int32_t group;
        // Zoom in goes from 1 at t 0 to 1 + k at t 1, so to 1.2 for k 0.2, and zoom out starts at
        // 1 + 2 * 0.2 = 1.4. Slide and parallax keep 1 + k.
        float scale, x, y; // of the layer, before the scene's 2
    };
    enum Operation { ZoomIn, ZoomOut, Slide, Parallax };
    // clang-format off
    struct Case {
        const char* what;
        Operation operation;
        float t;
        // Only RenderParallax receives these two; the zooms and the slide take no flags and draw
        // the layers left visible by the first one.
        bool skipFirst, skipSecond;
        std::vector<Layer> drawn;
    } cases[] = {
        {"zoom in at 0: scale 1 whatever k", ZoomIn, 0.0f, true, false, {{0, 1.0f, 512, 384}, {1, 1.0f, 512, 384}}},
        {"zoom in at 1: rest", ZoomIn, 1.0f, true, false, {{0, 1.2f, 512, 384}, {1, 1.05f, 512, 384}}},
        {"zoom out at 0: 2k + 1", ZoomOut, 0.0f, true, false, {{0, 1.4f, 512, 384}, {1, 1.1f, 512, 384}}},
        {"slide halfway", Slide, 0.5f, true, false, {{0, 1.2f, 512, 384}, {1, 1.05f, 512 + 500, 384 + 500}}},
        {"parallax, nothing skipped", Parallax, 0.0f, false, false,
         {{0, 1.2f, 512, 384}, {1, 1.05f, 522, 364}, {2, 1.1f, 542, 344}}},
        {"parallax, first flag", Parallax, 0.0f, true, false, {{0, 1.2f, 512, 384}, {1, 1.05f, 522, 364}}},
        {"parallax, second flag", Parallax, 0.0f, false, true, {{0, 1.2f, 512, 384}}},
        {"parallax, both", Parallax, 0.0f, true, true, {{0, 1.2f, 512, 384}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_menu.m_fAnimation = c.t;
        m_world.Engine().m_draws.clear();
        switch (c.operation) {
        case ZoomIn:
            m_menu.RenderZoomIn();
            break;
        case ZoomOut:
            m_menu.RenderZoomOut();
            break;
        case Slide:
            m_menu.RenderSlide();
            break;
        case Parallax:
            m_menu.RenderParallax(c.skipFirst, c.skipSecond);
            break;
        }
        const auto& draws = m_world.Engine().m_draws;
        ASSERT_EQ(draws.size(), c.drawn.size());
        for (size_t i = 0; i < draws.size(); ++i) {
            const Layer& expected = c.drawn[i];
            const float* m = draws[i].matrix.m;
            EXPECT_EQ(draws[i].group, expected.group);
            EXPECT_NEAR(m[0], 2.0f * expected.scale, 1e-5f);
            EXPECT_NEAR(m[5], 2.0f * expected.scale, 1e-5f);
            EXPECT_NEAR(m[12], 2.0f * expected.x, 1e-3f);
            EXPECT_NEAR(m[13], 2.0f * expected.y, 1e-3f);
        }
    }
}

// The clock returns true on the call that carries it past 1 and restarts at 0, not at the
// remainder. A factor of 50 makes the step of AdvanceTime 0.5, which takes 0.6 to 1.1 and so to 0
// rather than 0.1.
TEST_F(ScreenLayeredMenuTest, TimeWrapsPastOneAndDropsTheOvershoot)
{
    m_world.Data()->m_dTimeFactor = 50.0;
    m_menu.m_fAnimation = 0.6f;
    EXPECT_TRUE(m_menu.AdvanceTime());
    EXPECT_EQ(m_menu.m_fAnimation, 0.0f);

    m_world.Data()->m_dTimeFactor = 1.0;
    m_menu.ResetTime();
    EXPECT_FALSE(m_menu.AdvanceTimeFast());
    EXPECT_FALSE(m_menu.AdvanceTimeFast()) << "exactly 1 does not wrap";
    EXPECT_TRUE(m_menu.AdvanceTimeFast());
    EXPECT_EQ(m_menu.m_fAnimation, 0.0f);
    // Starts at 1 to count the call that ends the loop. Steps of 0.01 reach about 1 after 100
    // calls, so the wrap comes with the 101st.
    int ticks = 1;
    while (!m_menu.AdvanceTime())
        ++ticks;
    EXPECT_EQ(ticks, 101);
}

TEST_F(ScreenLayeredMenuTest, DefinitionLayersAndTheirCountsAreChecked)
{
    MenuPart none;
    ASSERT_EQ(Define(MenuBody(none)), 0);
    ASSERT_EQ(m_menu.Open(), 0) << "no layer still opens";
    m_menu.RenderParallax(false, false);
    EXPECT_TRUE(m_world.Engine().m_draws.empty());
    m_menu.Close();

    const std::vector<uint8_t> whole = MenuBody(ThreeLayers());
    ASSERT_EQ(Define(whole), 0);
    EXPECT_EQ(m_menu.m_nLayers, 4);
    EXPECT_EQ(m_menu.m_pLayers[1].m_abHidden[1], 1);
    EXPECT_EQ(m_menu.m_pLayers[2].m_fFactorY, 40.0f);
    EXPECT_EQ(m_menu.m_fOffsetY, 384.0f);

    // Overwrites only the little-endian layer count at byte 16 of a valid body, so the bytes
    // behind it still hold four layers.
    auto withCount = [&](int32_t count) {
        std::vector<uint8_t> body = whole;
        WriteLE32(&body[16], static_cast<uint32_t>(count));
        return body;
    };
    std::vector<uint8_t> cut = whole;
    cut.pop_back();
    struct Case {
        const char* what;
        std::vector<uint8_t> body;
    } cases[] = {
        {"a short file", cut},
        {"a layer count beyond the entry", withCount(5)},
        {"a negative layer count", withCount(-1)},
        {"a huge layer count", withCount(0x7FFFFFFF)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Define(c.body), ERR_FAILED);
    }
}

TEST_F(ScreenLayeredMenuTest, OpenLocalisesTexturesAndCloseDropsTheGeometry)
{
    ASSERT_EQ(Define(MenuBody(ThreeLayers())), 0);
    // Has to be set before Open, which chooses the texture files. Language 1 gives group 2
    // sign.fr.png, as the archive holds it, while sky.png has no French variant and stays.
    m_world.Game().m_nLanguage = 1;
    ASSERT_EQ(m_menu.Open(), 0);
    C3DObject* mesh = m_menu.m_pDisplayObject;
    ASSERT_EQ(mesh->m_nGroups, 3u);
    ASSERT_NE(mesh->GetGroupTexture(2, 0), nullptr);
    EXPECT_EQ(std::u16string(mesh->GetGroupTexture(2, 0)->m_pName), u"textures/sign.fr.png");
    EXPECT_EQ(std::u16string(mesh->GetGroupTexture(0, 0)->m_pName), u"textures/sky.png");
    ASSERT_EQ(m_menu.Close(), 0);
    EXPECT_EQ(m_menu.m_bObjectsLoaded, 0);
    EXPECT_EQ(mesh->m_nGroups, 0u);
    EXPECT_EQ(m_menu.m_pDisplayObject, mesh) << "the mesh stays until Unload";
    // The textures went with the geometry.
    EXPECT_EQ(m_world.Engine().m_plistTextures.GetFirst(), 0u);
}

TEST_F(ScreenLayeredMenuTest, AMissingPictureFailsOpenWithItsName)
{
    // Screen 1 loads the mesh that names textures/gone.png. Load and LoadFromRaw still succeed,
    // because the missing picture is noticed only by Open.
    CScreenLayeredMenu outro(m_world.Data(), 1);
    ASSERT_EQ(outro.Load(), 0);
    BufferStream stream(MenuBody(ThreeLayers()));
    ASSERT_EQ(outro.LoadFromRaw(&stream), 0);
    EXPECT_EQ(outro.Open(), ERR_FAILED);
    EXPECT_EQ(std::u16string(m_world.Data()->m_szLastError), u"Missing file: textures/gone.png");
    EXPECT_EQ(outro.m_bObjectsLoaded, 0);
    outro.Close();
    outro.Unload();
}

} // namespace

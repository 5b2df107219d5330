/*
 * Checks the touch markers by their state and by the draws they record: Init builds one quad, Show
 * starts or restarts a marker, Update fades it by the world's time factor, and Render draws the
 * quad once per active marker. The fixture supplies an archive with a single picture, so the tests
 * need no display.
 */
#include "ui/screens/TouchScreen.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/render/3DObject.h"
#include "tests/ui/screens/ScreenTestWorld.h"

namespace {

class TouchScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PakWriter pak;
        pak.Add("textures/touch.png", std::string_view("p"));
        m_world.UseArchive(pak);
        m_world.Engine().m_fakePictures[u"textures/touch.png"] = {64, 64, 32};
    }

    ScreenTestWorld m_world;
    // Built from the world's data, so it must be declared after m_world, which is then also
    // destroyed later.
    CTouchScreen m_touch{m_world.Data()};
};

TEST_F(TouchScreenTest, MarkersFadeOutAndShareTheQuadsAlpha)
{
    ASSERT_EQ(m_touch.Init(16.0f, 0xFFFF8000u, u"TOUCH_SCREEN", u"TOUCH_TEXTURE_FILE_NAME"), 0);
    auto* quad = static_cast<CRecordingObject*>(m_touch.m_pObject);
    ASSERT_EQ(quad->m_aVertices.size(), 4u);
    // The picture is turned a quarter: the top left corner shows its top right.
    EXPECT_EQ(quad->m_aVertices[0].position.x, -16.0f);
    EXPECT_EQ(quad->m_aVertices[0].uv0[0], 1.0f);
    EXPECT_EQ(quad->m_aVertices[0].uv0[1], 0.0f);
    EXPECT_EQ(quad->m_aVertices[3].position.y, 16.0f);
    EXPECT_EQ(quad->m_aVertices[3].uv0[1], 1.0f);
    EXPECT_EQ(quad->m_color, 0xFFFF8000u);

    m_touch.Show(100, 200, false);
    m_world.Data()->m_dTimeFactor = 2.0;
    m_touch.Update(); // marker 0 at 0.85
    m_touch.Show(300, 400, true);
    m_touch.Show(110, 210, false); // marker 0 restarts at 1; marker 1 is left alone
    // Marker 0 goes from 1 to 0.85, back to 1, and now to 0.85 again; marker 1 goes from 1 to
    // 0.85, so both stand level here.
    m_touch.Update();
    EXPECT_FLOAT_EQ(m_touch.m_aMarkers[0].alpha, 0.85f);
    EXPECT_FLOAT_EQ(m_touch.m_aMarkers[1].alpha, 0.85f);
    m_touch.Update();
    m_world.Engine().m_draws.clear();
    m_touch.Render();
    const auto& draws = m_world.Engine().m_draws;
    ASSERT_EQ(draws.size(), 2u);
    // Both markers are at 0.7 by now, and 0.7 * 255 = 178.5 is cut to 178.
    for (const RecordedDraw& draw : draws)
        EXPECT_EQ(draw.color >> 24, static_cast<uint32_t>(0.7f * 255.0f)) << "marker 1's alpha, set last";
    EXPECT_EQ(draws[0].matrix.m[12], 110.0f);
    EXPECT_EQ(draws[1].matrix.m[13], 400.0f);

    // At a time factor of 1 a fresh marker lasts ceil(1 / 0.075) = 14 updates.
    m_world.Data()->m_dTimeFactor = 1.0;
    m_touch.m_aMarkers[1] = {};
    m_touch.Show(0, 0, false);
    int updates = 0;
    // The cap of 100 ends the loop if the marker never goes out.
    while (m_touch.m_aMarkers[0].active && updates < 100) {
        m_touch.Update();
        ++updates;
    }
    EXPECT_EQ(updates, 14);
    EXPECT_EQ(m_touch.m_bAnyActive, 1) << "active during the update that ended it";
    m_touch.Update();
    EXPECT_EQ(m_touch.m_bAnyActive, 0);
    m_world.Engine().m_draws.clear();
    m_touch.Render();
    EXPECT_TRUE(m_world.Engine().m_draws.empty());

    EXPECT_EQ(m_touch.Unload(), 0);
    EXPECT_EQ(m_world.Engine().m_plistTextures.GetFirst(), 0u) << "the picture went with its quad";
}

TEST_F(TouchScreenTest, AMissingPictureFailsInitWithItsName)
{
    EXPECT_EQ(m_touch.Init(16.0f, 0xFFFFFFFFu, u"TOUCH_SCREEN", u"NO_SUCH_KEY"), ERR_FAILED);
    // The message names the picture file, not the key that was asked for.
    EXPECT_EQ(std::u16string(m_world.Data()->m_szLastError), u"Missing file: touch.png");
    m_touch.Unload();
}

} // namespace

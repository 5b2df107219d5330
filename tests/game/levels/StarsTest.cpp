// The stars module: its quad from the lower-left quarter of the picture, the pick radius of its
// width, its file and its silent sound.
#include "game/levels/Stars.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/3DObject.h"
#include "tests/game/levels/LevelTestWorld.h"
#include "tools/datakit/PakWriter.h"

namespace {

TEST(StarsTest, LoadMakesTheQuadAndTheRadiusOfItsWidth)
{
    LevelTestWorld world;
    CStars stars(world.Data());
    EXPECT_EQ(stars.Load(), ERR_FAILED) << "no picture in the archive";
    stars.Unload();

    PakWriter pak;
    pak.Add("textures/buttons.modes.png", std::string_view("p"));
    ScreenTestWorld screens;
    screens.Engine().m_fakePictures[u"textures/buttons.modes.png"] = {64, 64, 32};
    screens.UseArchive(pak);
    CStars loaded(screens.Data());
    ASSERT_EQ(loaded.Load(), 0);
    EXPECT_EQ(loaded.m_fHalfWidth, 16.0f);
    EXPECT_NEAR(loaded.m_fPickRadius, 22.627f, 0.001f);
    C3DObject* quad = loaded.m_pStarObject;
    ASSERT_NE(quad, nullptr);
    EXPECT_EQ(quad->m_dwCreateFlags, 0x28010u);
    EXPECT_EQ(quad->m_dwRenderFlags, 0x20C29u);
    ASSERT_EQ(quad->m_nGroups, 1u);
    quad->Lock();
    const float expected[4][4] = {{-16, -16, 0, 0.5f}, {16, -16, 0.5f, 0.5f}, {-16, 16, 0, 1}, {16, 16, 0.5f, 1}};
    for (uint32_t v = 0; v < 4; ++v) {
        CVector3 position;
        float uv[2];
        quad->GetVertexPosition(&position, v);
        quad->GetVertexUV0(uv, v);
        EXPECT_EQ(position.x, expected[v][0]);
        EXPECT_EQ(position.y, expected[v][1]);
        EXPECT_EQ(uv[0], expected[v][2]);
        EXPECT_EQ(uv[1], expected[v][3]);
    }
    quad->Finalize(false);
    EXPECT_NE(quad->GetGroupTexture(0, 0), nullptr);
    loaded.Unload();
    EXPECT_EQ(loaded.m_pStarObject, nullptr);
}

TEST(StarsTest, FileGivesTheSoundAndNoneIsSilent)
{
    LevelTestWorld world;
    CStars stars(world.Data());
    BufferStream file(Bytes{0x34, 0x12, 0xFF, 0x7F});
    ASSERT_EQ(stars.LoadFromRaw(&file), 0);
    EXPECT_EQ(stars.m_nSound, 0x1234) << "the low 16 bits";
    BufferStream shortFile(Bytes{0x01, 0x00, 0x00});
    EXPECT_EQ(stars.LoadFromRaw(&shortFile), ERR_FAILED);

    stars.m_nSound = 0xFFFF;
    stars.PlaySound(); // no audio module, no sound table: nothing to reach
    stars.m_nSound = 3;
    stars.PlaySound();
}

} // namespace

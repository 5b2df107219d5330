// The stars module: its quad from the lower-left quarter of the picture, the pick radius of its
// width, its file and its own sound.
#include "game/levels/Stars.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/render/3DObject.h"
#include "tests/game/levels/HudFixture.h"
#include "tests/game/levels/LevelTestWorld.h"
#include "tests/support/RecordingAudioEngine.h"
#include "tools/datakit/PakWriter.h"

namespace {

TEST(StarsTest, LoadMakesTheQuadAndTheRadiusOfItsWidth)
{
    LevelTestWorld world;
    CStars stars(world.Data());
    // Load fails without the picture, and Unload is then called on the half-made object.
    EXPECT_EQ(stars.Load(), ERR_FAILED) << "no picture in the archive";
    stars.Unload();

    PakWriter pak;
    // The archive entry holds a single byte, so the size of 64 by 64 has to come from
    // m_fakePictures.
    pak.Add("textures/buttons.modes.png", std::string_view("p"));
    ScreenTestWorld screens;
    screens.Engine().m_fakePictures[u"textures/buttons.modes.png"] = {64, 64, 32};
    screens.UseArchive(pak);
    CStars loaded(screens.Data());
    ASSERT_EQ(loaded.Load(), 0);
    // A quarter of the picture is 32 wide, so half its width is 16. The pick radius is 16 times
    // the square root of 2, the distance from the centre to a corner.
    EXPECT_EQ(loaded.m_fHalfWidth, 16.0f);
    EXPECT_NEAR(loaded.m_fPickRadius, 22.627f, 0.001f);
    C3DObject* quad = loaded.m_pStarObject;
    ASSERT_NE(quad, nullptr);
    EXPECT_EQ(quad->m_dwCreateFlags, 0x28010u);
    EXPECT_EQ(quad->m_dwRenderFlags, 0x20C29u);
    ASSERT_EQ(quad->m_nGroups, 1u);
    quad->Lock();
    // Each row is x, y, u, v. The corners run left to right and then to the next row, and v from
    // 0.5 to 1 with u from 0 to 0.5 is the lower-left quarter.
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
    // Read with the low byte first, the four bytes make 0x7FFF1234, and the upper half is dropped.
    // Three bytes are too few and fail.
    BufferStream file(Bytes{0x34, 0x12, 0xFF, 0x7F});
    ASSERT_EQ(stars.LoadFromRaw(&file), 0);
    EXPECT_EQ(stars.m_nSound, 0x1234) << "the low 16 bits";
    BufferStream shortFile(Bytes{0x01, 0x00, 0x00});
    EXPECT_EQ(stars.LoadFromRaw(&shortFile), ERR_FAILED);
}

// The stars register their own sound at a level's entry and play it when a star is found; the
// hint's entry beside it is another.
TEST(StarsTest, TheStarsRegisterAndPlayTheirOwnSound)
{
    constexpr uint16_t STAR = 3, HINT = 2;
    struct Case {
        const char* name;
        uint16_t sound;
        bool world;
        float volume;
        std::vector<std::string> registered;
        // Registering and playing are separate: at volume 0 the sound is still registered but not
        // played, while 0xFFFF or a missing world stops both.
        bool heard;
    } cases[] = {
        {"its own entry", STAR, true, 1.0f, {"add 3"}, true},
        {"no sound", 0xFFFF, true, 1.0f, {}, false},
        {"silence", STAR, true, 0.0f, {"add 3"}, false},
        {"no world to reach the table through", STAR, false, 1.0f, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelTestWorld world;
        world.Game().m_fSoundVolume = c.volume;
        CRecordingAudioEngine audio(world.Data());
        RecordingHudWorld hud;
        for (int i = 0; i < 4; ++i) {
            auto* sound = static_cast<CRecordingSound*>(audio.CreateSound(0, 0));
            // Four sounds fill entries 0 to 3, so the number 3 indexes the last one.
            sound->m_bLoaded = true;
            hud.m_table.push_back(sound);
        }
        CStars stars(world.Data(), c.world ? &hud : nullptr);
        stars.m_nSound = c.sound;
        stars.LoadSound();
        EXPECT_EQ(hud.m_calls, c.registered);
        stars.PlaySound();
        for (uint16_t i = 0; i < 4; ++i) {
            const auto* sound = static_cast<CRecordingSound*>(hud.m_table[i]);
            // Checking the whole table catches a sound played from the wrong entry as well as one
            // not played.
            EXPECT_EQ(sound->m_bPlaying, c.heard && i == STAR) << "entry " << i;
            EXPECT_EQ(sound->m_calls.plays, c.heard && i == STAR ? 1 : 0) << "entry " << i;
        }
        EXPECT_FALSE(hud.m_table[HINT]->IsPlaying());
        // The table holds plain pointers, so the sounds go back to the engine that made them
        // before it leaves scope.
        for (CSound* sound : hud.m_table)
            audio.DestroySound(sound);
    }
}

} // namespace

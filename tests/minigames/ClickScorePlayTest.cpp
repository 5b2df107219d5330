// The demo's gem meadow played through the whole program as a player plays it: a story game, the
// level entered, its tutorial shown and closed, green gems clicked where they show until thirty
// points win, and the garden next, on each screen of the plays. And a saved game whose slot names
// a cell the level does not have: Continue refuses it and the file stays as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string_view>
#include <vector>

#include "game/world/HiddenObjectsWorld.h"
#include "game/world/ScreenState.h"
#include "game/world/SoundEntry.h"
#include "minigames/ClickScoreLevel.h"
#include "tests/game/world/DemoWorld.h"
#include "tests/game/world/StudyPlay.h"
#include "tests/support/FileBytes.h"
#include "tests/support/RecordingAudioEngine.h"
#include "tests/support/ScriptedPlayer.h"
#include "tools/datakit/ClickScoreWriter.h"
#include "tools/demodata/DemoClickScore.h"
#include "ui/screens/DialogItem.h"
#include "ui/screens/MenuDialog.h"

namespace {

class MeadowPlay : protected StudyPlay {
protected:
    explicit MeadowPlay(ScriptedPlayer::Screen screen = {}) : StudyPlay(screen) {}

    void Start()
    {
        m_demo.UseRecordingAudio();
        for (const char16_t* name : {u"Data_full_Win32\\sounds/pop.wav", u"Data_full_Win32\\sounds/miss.wav"})
            CRecordingAudioEngine::s_startFiles.insert(name);
        Begin();
    }

    // The popups' close button until play goes on with no text left to show; the states seen.
    std::vector<int32_t> PassTexts()
    {
        std::vector<int32_t> seen;
        const CMenuDialog& dialog = *m_player.World().m_pMenuDialog;
        for (int text = 0; text < 12; ++text) {
            m_player.Frames(30);
            seen.push_back(m_player.State());
            if (m_player.State() == STATE_PLAY)
                break;
            m_player.Click(static_cast<int>(dialog.m_vNavClose.x), static_cast<int>(dialog.m_vNavClose.y));
        }
        return seen;
    }

    CClickScoreLevel* Meadow()
    {
        CHiddenObjectsWorld& world = m_player.World();
        if (world.m_nCurrentLevel != DEMO_CLICK_SCORE_LEVEL)
            return nullptr;
        return static_cast<CClickScoreLevel*>(world.m_ppLevels[DEMO_CLICK_SCORE_LEVEL]);
    }

    // A new story game, then the meadow, its texts and tutorial passed.
    void EnterMeadow()
    {
        ASSERT_TRUE(m_player.ClickItem(ITEM_PLAY));
        m_player.Frames(5);
        ASSERT_TRUE(m_player.ClickItem(ITEM_NEW_STORY));
        ASSERT_TRUE(RunUntil([&] { return m_player.Level() == 0 && m_player.State() == STATE_LEVEL_INTRO; }));
        PassTexts();
        ASSERT_EQ(m_player.State(), STATE_PLAY);
        m_player.World().GoToLevel(DEMO_CLICK_SCORE_LEVEL);
        // The study's leave text first, then the meadow's intro and its tutorial.
        std::vector<int32_t> seen = PassTexts();
        const bool entered = RunUntil([&] { return m_player.Level() == DEMO_CLICK_SCORE_LEVEL; });
        for (const auto& box : m_player.Boxes())
            ADD_FAILURE() << Utf16ToUtf8(box.caption) << ": " << Utf16ToUtf8(box.text);
        ASSERT_TRUE(entered) << "state " << m_player.State() << " level " << m_player.Level() << " requested "
                             << m_player.World().m_nRequestedLevel;
        const std::vector<int32_t> more = PassTexts();
        seen.insert(seen.end(), more.begin(), more.end());
        EXPECT_NE(std::find(seen.begin(), seen.end(), STATE_TUTORIAL), seen.end()) << "the tutorial at every entry";
        ASSERT_EQ(m_player.State(), STATE_PLAY);
        ASSERT_NE(Meadow(), nullptr);
    }
};

class ClickScorePlayTest : public ::testing::Test, protected MeadowPlay {
protected:
    void SetUp() override { Start(); }
};

class ClickScoreScreensTest : public ::testing::TestWithParam<PlayScreen>, protected MeadowPlay {
protected:
    ClickScoreScreensTest() : MeadowPlay(GetParam().screen) {}
    void SetUp() override { Start(); }
};

TEST_P(ClickScoreScreensTest, GreenGemsClickedWinTheRoundAndTheGardenFollows)
{
    EnterMeadow();
    CClickScoreLevel& meadow = *Meadow();
    EXPECT_EQ(meadow.m_nScore, 0);
    // Its entry registered the kinds' click sound and the miss sound.
    const GameData& gd = m_player.World().m_GameData;
    for (const char16_t* name : {u"sounds/pop.wav", u"sounds/miss.wav"}) {
        uint32_t entry = 0;
        while (entry < gd.m_nSoundCount &&
               std::u16string_view(gd.m_pSoundNames + gd.m_pSoundNameOffsets[entry]) != name)
            ++entry;
        ASSERT_LT(entry, gd.m_nSoundCount) << Utf16ToUtf8(name);
        EXPECT_NE(gd.m_pSounds[entry].m_nState, SOUND_STATE_UNLOADED) << Utf16ToUtf8(name);
    }
    int clicks = 0;
    const bool won = RunUntil(
        [&] {
            if (m_player.Level() != DEMO_CLICK_SCORE_LEVEL)
                return true;
            for (uint32_t i = 0; i < meadow.m_nSlotCount; ++i) {
                const CPopupSlot& slot = meadow.m_pSlots[i];
                if (slot.m_nCell < 3 && slot.m_nState == POPUP_SHOWN) {
                    const std::optional<POINT> at = m_player.ElementPoint(slot.m_nCell + 1u);
                    if (at) {
                        m_player.Click(at->x, at->y);
                        ++clicks;
                        EXPECT_EQ(slot.m_nState, POPUP_CLICKED)
                            << "cell " << int{slot.m_nCell} << " at " << at->x << ", " << at->y << " zoom "
                            << m_player.World().m_fZoom;
                    }
                    break;
                }
            }
            return false;
        },
        30 * 120);
    ASSERT_TRUE(won) << "score " << meadow.m_nScore << " after " << clicks << " clicks";
    EXPECT_GE(clicks, 3);
    ASSERT_TRUE(RunUntil([&] { return m_player.Level() == DEMO_CLICK_SCORE_LEVEL + 1; }));
    EXPECT_EQ(m_player.Level(), DEMO_CLICK_SCORE_LEVEL + 1) << "the garden";
}

TEST_F(ClickScorePlayTest, ASavedSlotBeyondTheCellsFailsContinueAndTheFileStays)
{
    EnterMeadow();
    CHiddenObjectsWorld& world = m_player.World();
    CClickScoreLevel& meadow = *Meadow();
    // A pop-up of cell 2 half shown in slot 0, as a pattern to find in the file.
    meadow.m_pSlots[0] = {2, 0.5f, 3, POPUP_SHOWN};
    ASSERT_EQ(world.SaveProfileFile(MODE_NORMAL, world.m_GameData.m_nProfile), 0);
    const std::string name = "profile_normal_full_" + std::to_string(world.m_GameData.m_nProfile) + ".sav";
    std::vector<uint8_t> bytes = ReadFileBytes(m_demo.SavePath(name));
    std::vector<uint8_t> slot;
    ClickScoreWriter::AppendSlot(slot, {2, 0.5f, 3, POPUP_SHOWN});
    const auto at = std::search(bytes.begin(), bytes.end(), slot.begin(), slot.end());
    ASSERT_NE(at, bytes.end());
    *at = 200; // a cell of 200 where the level has 6
    WriteFileBytes(m_demo.SavePath(name), bytes);
    EXPECT_LT(world.ContinueGame(MODE_NORMAL), 0);
    EXPECT_EQ(ReadFileBytes(m_demo.SavePath(name)), bytes);
}

INSTANTIATE_TEST_SUITE_P(Screens, ClickScoreScreensTest, ::testing::ValuesIn(PLAY_SCREENS), PlayScreenName);

} // namespace

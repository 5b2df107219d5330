// The demo's study played through the whole program as a player plays it: a new story game,
// its texts passed, and the objects the toolbar names clicked phase by phase.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "game/levels/HiddenObjectsLevel.h"
#include "game/levels/OverlayFade.h"
#include "game/levels/ScreenLayeredTooltip.h"
#include "game/levels/Toolbar.h"
#include "game/world/HiddenObjectsWorld.h"
#include "game/world/ScreenState.h"
#include "tests/game/world/DemoWorld.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScriptedPlayer.h"
#include "tests/ui/screens/ScreenTestWorld.h"
#include "ui/screens/DialogItem.h"
#include "ui/screens/MenuDialog.h"

namespace {

// The study's elements.
constexpr uint32_t KEY = 1, CUP = 2, COIN_A = 3, COIN_B = 4, RING = 5, GEM_A = 7, GEM_B = 8, DECORATION = 13;

class HiddenObjectsPlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_player.Start(m_demo.Make(), [&](HWND window) { return m_demo.Load(window); }), 0)
            << Utf16ToUtf8(m_demo.LastError());
        CHiddenObjectsWorld& world = m_player.World();
        world.m_fSpeedFactor = 10.0f;
        ASSERT_TRUE(m_player.RunTo(STATE_MENU));
        world.m_fSpeedFactor = 1.0f;
        m_player.WaitForFade();
    }

    // Frames until the condition holds: false after maxFrames.
    bool RunUntil(const std::function<bool()>& condition, int maxFrames = 600)
    {
        for (int frame = 0; frame < maxFrames; ++frame) {
            if (condition())
                return true;
            if (!m_player.Frame())
                return false;
        }
        return condition();
    }

    // The popups' next button, or their close button where both show, until play goes on with
    // no text left to show.
    void PassTexts()
    {
        const CMenuDialog& dialog = *m_player.World().m_pMenuDialog;
        for (int text = 0; text < 12; ++text) {
            m_player.Frames(30);
            if (m_player.State() == STATE_PLAY)
                return;
            m_player.Click(static_cast<int>(dialog.m_vNavClose.x), static_cast<int>(dialog.m_vNavClose.y));
        }
    }

    // A click on each element, each after the one before has faded: the level is busy with that
    // fade, and idle again once it is over.
    void Find(std::initializer_list<uint32_t> elements)
    {
        for (const uint32_t element : elements) {
            ASSERT_TRUE(m_player.ClickElement(element)) << element;
            EXPECT_TRUE(RunUntil([&] { return (m_player.ElementFlags(element) & ELEMENT_FOUND) != 0; }, 10))
                << "element " << element << " not found";
            EXPECT_TRUE(RunUntil([&] { return m_player.LevelBusy() != 0; }, 10)) << "element " << element;
            EXPECT_TRUE(m_player.RunUntilIdle()) << "element " << element;
        }
    }

    // A new story game played to level 0's first phase, its texts passed.
    void StartStory()
    {
        ASSERT_TRUE(m_player.ClickItem(ITEM_PLAY));
        m_player.Frames(5);
        ASSERT_TRUE(m_player.ClickItem(ITEM_NEW_STORY));
        ASSERT_TRUE(RunUntil([&] { return m_player.Level() == 0 && m_player.State() == STATE_LEVEL_INTRO; }));
        PassTexts();
        ASSERT_EQ(m_player.State(), STATE_PLAY);
    }

    ScriptedPlayer m_player;
    DemoWorld m_demo;
};

TEST_F(HiddenObjectsPlayTest, AStoryGameFindsTheStudysObjectsPhaseByPhase)
{
    StartStory();
    ASSERT_EQ(m_player.Phase(), 0) << "the extra objects first";
    EXPECT_EQ(m_player.World().m_pToolbar->m_nItemCount, 2) << "the key and the cup";

    // A click beside every object finds nothing.
    m_player.Click(600, 80);
    m_player.Frames(5);
    EXPECT_EQ(m_player.ElementFlags(KEY) & ELEMENT_FOUND, 0u);

    Find({KEY, CUP});
    ASSERT_TRUE(RunUntil([&] { return m_player.Phase() == 1; })) << "the hidden objects next";
    EXPECT_EQ(m_player.World().m_pToolbar->m_nItemCount, 2) << "\"2 x coin\" and the ring";
    Find({COIN_A, COIN_B, RING});
    ASSERT_TRUE(RunUntil([&] { return m_player.Phase() == 2; })) << "the gems of the tooltip next";

    // Each gem lights its entry of the tooltip, with its text, and slides the tooltip in; while it
    // is out, a click anywhere only slides it back. Both gems complete it, which shows the study's
    // hidden picture.
    const CScreenLayeredTooltip& tooltip = *m_player.World().m_ppTooltips[0];
    for (const uint32_t gem : {GEM_A, GEM_B}) {
        Find({gem});
        PassTexts();
        ASSERT_TRUE(RunUntil([&] { return tooltip.m_nFadeState == FADE_SHOWN; }, 120)) << "gem " << gem;
        m_player.Click(600, 80);
        ASSERT_TRUE(RunUntil([&] { return tooltip.m_nFadeState == FADE_HIDDEN; }, 120)) << "gem " << gem;
    }
    ASSERT_TRUE(RunUntil([&] { return m_player.Phase() == 3; })) << "the lamp and the ghost next";
    PassTexts();
    EXPECT_EQ(tooltip.m_bCompleted, 1);
    EXPECT_NE(m_player.ElementFlags(DECORATION) & ELEMENT_SHOWN, 0u);
    EXPECT_EQ(m_player.View(), 0);
}

// A game saved in the study, its level records then damaged in the file: a record the level
// cannot hold fails Continue and leaves the file as it was; a current star beyond the stars
// kept loads as none.
TEST_F(HiddenObjectsPlayTest, ADamagedLevelRecordFailsContinueAndTheFileStaysWhole)
{
    StartStory();
    Find({KEY});
    CHiddenObjectsWorld& world = m_player.World();
    const uint8_t slot = m_player.Slot();
    const std::string name = "profile_normal_full_" + std::to_string(slot) + ".sav";
    ASSERT_EQ(world.SaveProfileFile(MODE_NORMAL, slot), 0);
    const Bytes saved = ReadFileBytes(m_demo.SavePath(name));

    // The study's records as the save wrote them: its state among the levels', then its current
    // part after them all.
    CLevel& study = *world.m_ppLevels[0];
    BufferStream state, current;
    ASSERT_EQ(study.SaveState(&state), 0);
    ASSERT_EQ(study.SaveCurrent(&current), 0);
    const auto stateAt = std::search(saved.begin(), saved.end(), state.m_bytes.begin(), state.m_bytes.end());
    ASSERT_NE(stateAt, saved.end());
    const auto currentAt = std::search(stateAt + 1, saved.end(), current.m_bytes.begin(), current.m_bytes.end());
    ASSERT_NE(currentAt, saved.end());
    // The layered part (the element count, then flags and alpha of each); phase, view and intro
    // text; the message queue; stopped and timed out; the view count.
    const size_t messagesAt = static_cast<size_t>(stateAt - saved.begin()) + 4 + 8 * study.m_nElements + 12;
    const size_t viewsAt = messagesAt + 4 + 4 * study.m_nMessageCount + 2;
    // The current part ends with the star count and the current star, then 20 bytes a star.
    const size_t starAt =
        static_cast<size_t>(currentAt - saved.begin()) + current.m_bytes.size() - 20 * size_t{study.m_nStarCount} - 2;
    ASSERT_GT(study.m_nStarCount, 0);

    struct Case {
        const char* what;
        size_t offset;
        uint32_t value;
        int bytes;
        bool continues;
    };
    const Case cases[] = {
        {"2^31 messages", messagesAt, 0x80000000u, 4, false},
        {"one view more", viewsAt, static_cast<uint32_t>(study.m_nViewCount) + 1, 4, false},
        {"the current star past the count", starAt, study.m_nStarCount, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes damaged = saved;
        for (int b = 0; b < c.bytes; ++b)
            damaged[c.offset + b] = static_cast<uint8_t>(c.value >> (8 * b));
        DemoWorld next;
        WriteFileBytes(next.SavePath(name), damaged);
        ASSERT_EQ(next.Load(), 0) << Utf16ToUtf8(next.LastError());
        ASSERT_EQ(next.World().SetProfileSlot(slot), 0);
        if (c.continues) {
            ASSERT_EQ(next.World().ContinueGame(MODE_NORMAL), 0);
            EXPECT_EQ(next.World().m_ppLevels[0]->m_nCurrentStar, NO_STAR);
            continue;
        }
        EXPECT_EQ(next.World().ContinueGame(MODE_NORMAL), ERR_FAILED);
        ASSERT_EQ(next.Unload(), 0);
        EXPECT_EQ(ReadFileBytes(next.SavePath(name)), damaged);
    }
}

} // namespace

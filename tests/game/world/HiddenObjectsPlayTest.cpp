// The demo's study played through the whole program as a player plays it: a new story game,
// its texts passed, and the objects the toolbar names clicked phase by phase.
#include <gtest/gtest.h>

#include <functional>

#include "game/levels/HiddenObjectsLevel.h"
#include "game/levels/OverlayFade.h"
#include "game/levels/ScreenLayeredTooltip.h"
#include "game/levels/Toolbar.h"
#include "game/world/HiddenObjectsWorld.h"
#include "game/world/ScreenState.h"
#include "tests/game/world/DemoWorld.h"
#include "tests/support/ScriptedPlayer.h"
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

    // A click on each element, each after the one before has faded.
    void Find(std::initializer_list<uint32_t> elements)
    {
        for (const uint32_t element : elements) {
            ASSERT_TRUE(m_player.ClickElement(element)) << element;
            EXPECT_TRUE(RunUntil([&] { return (m_player.ElementFlags(element) & ELEMENT_FOUND) != 0; }, 10))
                << "element " << element << " not found";
            m_player.Frames(60);
        }
    }

    ScriptedPlayer m_player;
    DemoWorld m_demo;
};

TEST_F(HiddenObjectsPlayTest, AStoryGameFindsTheStudysObjectsPhaseByPhase)
{
    ASSERT_TRUE(m_player.ClickItem(ITEM_PLAY));
    m_player.Frames(5);
    ASSERT_TRUE(m_player.ClickItem(ITEM_NEW_STORY));
    ASSERT_TRUE(RunUntil([&] { return m_player.Level() == 0 && m_player.State() == STATE_LEVEL_INTRO; }));
    PassTexts();
    ASSERT_EQ(m_player.State(), STATE_PLAY);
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

} // namespace

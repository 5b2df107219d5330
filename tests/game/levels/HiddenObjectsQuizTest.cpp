// The hidden-object quiz and tutorial: where the present answers are shown, how a chosen answer
// leads on, and which step and text the tutorial takes next.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "core/ProgressRecord.h"
#include "game/levels/HiddenObjectsLevel.h"
#include "game/world/HiddenObjectsWorld.h"
#include "ui/screens/PopupText.h"

namespace {

// The slots depend only on how many answers are present, not on which ones or on the draws, so
// each seed runs through the 15 non-empty answer sets against the same table.
TEST(HiddenObjectsQuiz, PresentAnswersTakeTheirSlotsAndTheOrderIsAPermutation)
{
    // The slots the present answers end in, by their number.
    const std::set<int> kSlots[QUIZ_ANSWERS + 1] = {{}, {2}, {1, 3}, {1, 2, 3}, {0, 1, 2, 3}};
    for (uint32_t seed : {1u, 7u, 42u, 5489u, 0xDEADBEEFu}) {
        std::mt19937 random(seed);
        // Starts at 1, so the set without answers is not tried; kSlots[0] is there to let the
        // number of present answers index the table directly.
        for (int mask = 1; mask < 16; ++mask) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " answers " << mask);
            bool present[QUIZ_ANSWERS];
            int n = 0;
            // Bit i of the mask makes answer i present: mask 5 is binary 0101, so answers 0 and 2
            // are present, n is 2, and they must end in slots 1 and 3.
            for (int i = 0; i < QUIZ_ANSWERS; ++i)
                n += (present[i] = (mask >> i) & 1) ? 1 : 0;
            // 9 names no answer, so a slot left unwritten shows up when the sorted order is
            // compared with 0 to 3.
            uint8_t order[QUIZ_ANSWERS] = {9, 9, 9, 9};
            int draws = 0;
            ArrangeQuizOrder(order, present, [&] {
                ++draws;
                return static_cast<uint32_t>(random());
            });
            // Four slots need at least four draws; a draw that names an answer already placed
            // costs another, so only the lower bound is fixed.
            EXPECT_GE(draws, QUIZ_ANSWERS);
            std::vector<uint8_t> sorted(order, order + QUIZ_ANSWERS);
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(sorted, (std::vector<uint8_t>{0, 1, 2, 3}));
            std::set<int> slots;
            for (int s = 0; s < QUIZ_ANSWERS; ++s)
                if (present[order[s]])
                    slots.insert(s);
            EXPECT_EQ(slots, kSlots[n]);
        }
    }
}

TEST(HiddenObjectsQuiz, TheDrawnOrderTakesTheTopTwoBitsAndRepeatsWhatIsPlaced)
{
    // 0xC0000000 names answer 3, 0x40000000 answer 1; a second 3 is drawn again.
    const uint32_t draws[] = {0xC0000000u, 0xFFFFFFFFu, 0x40000000u, 0x00000001u, 0x80000000u};
    // Traced by the top two bits: 3 is placed, 0xFFFFFFFF gives 3 again and is dropped, then come
    // 1, 0 (the low bit of 0x00000001 does not count) and 2. Five draws fill four slots.
    size_t next = 0;
    const bool all[QUIZ_ANSWERS] = {true, true, true, true};
    uint8_t order[QUIZ_ANSWERS] = {};
    ArrangeQuizOrder(order, all, [&] { return draws[next++]; });
    EXPECT_EQ(next, 5u);
    EXPECT_EQ((std::vector<uint8_t>(order, order + 4)), (std::vector<uint8_t>{3, 1, 0, 2}));
}

// A level of one view in a bare world, for the tutorial's steps.
class TutorialTest : public ::testing::Test {
protected:
    TutorialTest()
    {
        WorldData* wd = m_world.m_pWorldData;
        m_level = std::make_unique<CHiddenObjectsLevel>(wd, 0);
        m_level->m_nViewCount = 1;
        EXPECT_EQ(m_level->CreateViews(), 0);
        GameData& gd = m_world.m_GameData;
        // Text i is given the string number 100 + i, so the number found in a popup tells which
        // entry was picked.
        for (int i = 0; i < TUTORIAL_TEXTS; ++i)
            gd.m_anTutorialTexts[i] = 100 + i;
    }

    // Declared before the level, so that the level is destroyed first, while the world data it was
    // built on still exists.
    CHiddenObjectsWorld m_world;
    std::unique_ptr<CHiddenObjectsLevel> m_level;
};

TEST_F(TutorialTest, StepsSkipWhatThePlayDoesNotShowAndEndAfterTen)
{
    struct Case {
        int32_t step; // after the world added one
        bool tooltipTutorial;
        int32_t mode;
        int32_t phase;
        int32_t nextStep; // -1: the tutorial ends
    };
    // Step 4 needs the tooltip tutorial and step 5 the timed mode. Without either, step 4 passes
    // over both and lands on 6. Step 9 stays until the phase is PHASE_ARROWS.
    const Case cases[] = {
        {2, true, MODE_NORMAL, 0, 2},   {4, true, MODE_NORMAL, 0, 4},
        {4, false, MODE_TIMED, 0, 5},   {4, false, MODE_NORMAL, 0, 6},
        {5, true, MODE_TIMED, 0, 5},    {5, true, MODE_NORMAL, 0, 6},
        {9, true, MODE_NORMAL, 1, 9},   {9, true, MODE_NORMAL, PHASE_ARROWS, 10},
        {10, true, MODE_NORMAL, 0, 10}, {11, true, MODE_NORMAL, 0, -1},
    };
    GameData& gd = m_world.m_GameData;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << c.step);
        gd.m_nTutorialStep = c.step;
        gd.m_bTooltipTutorial = c.tooltipTutorial;
        gd.m_nMode = c.mode;
        m_level->m_nPhase = c.phase;
        const RESULT result = m_level->NextTutorialStep();
        if (c.nextStep < 0) {
            EXPECT_EQ(result, ERR_FAILED);
            continue;
        }
        EXPECT_EQ(result, 0);
        EXPECT_EQ(gd.m_nTutorialStep, c.nextStep);
    }
}

TEST_F(TutorialTest, EachStepPutsItsTextIntoThePopup)
{
    CPopupText popup(m_world.m_pWorldData, &m_world);
    m_world.m_pPopupTextTuto = &popup;
    GameData& gd = m_world.m_GameData;
    // With the tooltip tutorial on and the mode timed, steps 4 and 5 are both shown, so the loop
    // below meets no skipped step.
    gd.m_bTooltipTutorial = 1;
    gd.m_nMode = MODE_TIMED;
    m_level->StartTutorial();
    EXPECT_EQ(gd.m_nTutorialStep, 1);
    EXPECT_EQ(popup.m_nString, 102);
    // The entry at step - 2 is the text of that step: step 2 shows text 4, string 104, and step 10
    // shows text 17, string 117.
    const int32_t texts[] = {4, 8, 10, 12, 13, 14, 15, 16, 17};
    for (int32_t step = 2; step <= 10; ++step) {
        gd.m_nTutorialStep = step;
        ASSERT_EQ(m_level->NextTutorialStep(), 0);
        EXPECT_EQ(popup.m_nString, 100 + texts[step - 2]) << "step " << step;
    }
    // The popup is a local that dies before the world does, so the world must let go of it here.
    m_world.m_pPopupTextTuto = nullptr;
}

} // namespace

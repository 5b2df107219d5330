// The demo's click-and-score level: six spots in a meadow where gems pop up, three green ones
// worth points when clicked (and a loss when left to fade) and three red thorns that cost points
// when clicked. Thirty points win the round; twenty down lose it and start it again.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "tools/datakit/PakWriter.h"
#include "tools/datakit/TutorialTableWriter.h"
#include "tools/demodata/DemoLevels.h"

struct DemoLanguage;

// Its place in the construction: the first click-and-score level of the play order.
inline constexpr int32_t DEMO_CLICK_SCORE_LEVEL = [] {
    int32_t i = 0;
    while (i < DEMO_LEVEL_COUNT && DEMO_LEVEL_KINDS[static_cast<size_t>(i)] != 0x4003)
        ++i;
    return i;
}();
static_assert(DEMO_CLICK_SCORE_LEVEL < DEMO_LEVEL_COUNT - 1, "the click-and-score level leads to a later level");
// The spots: cell c is element c + 1; cells 0 to 2 the green kind, 3 to 5 the red one.
inline constexpr uint32_t DEMO_CLICK_SCORE_CELLS = 6;
inline constexpr int32_t DEMO_CLICK_SCORE_TARGET = 30;

// Where spot c's pop-up stands in the 1024 x 768 scene.
float DemoClickScoreX(uint32_t cell);
float DemoClickScoreY(uint32_t cell);

// The tutorial table's entries of the kind's first three steps and of the steps past its kinds,
// given the level's texts.
inline constexpr size_t DEMO_TUTORIAL_REWARD = 28, DEMO_TUTORIAL_BONUS = 29, DEMO_TUTORIAL_PAGE = 30,
                        DEMO_TUTORIAL_CLOSING = 1;
void SetClickScoreTutorialTexts(std::array<int32_t, TutorialTableWriter::kTexts>& table);

// The level's texts, appended to a language's main strings.
void AddClickScoreStrings(DemoLanguage& language);

// sound: the sound table's index of a file name, -1 for none.
bool AddDemoClickScore(PakWriter& pak, const std::function<int16_t(const char*)>& sound, DemoLevelTotals& totals,
                       std::string& error);

// The demo's sliding-block level: a 4 x 4 board cut from a picture, the gold key pair in row 1
// with its targets at the right, a vertical blocker in its way, a single block under the blocker,
// and an easier layout without the blocker. Its pictures, button atlas, meshes, level file, texts
// and tutorial pages.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "tools/datakit/PakWriter.h"
#include "tools/demodata/DemoLevels.h"

struct DemoLanguage;

inline constexpr int32_t DEMO_SLIDING_BLOCK_LEVEL = 2;
// Elements of the level the tests name: background, board, then three buttons of three states.
inline constexpr int32_t SLIDING_BOARD_ELEMENT = 1;
inline constexpr int32_t SLIDING_FIRST_BUTTON_ELEMENT = 2;

// The level's texts, appended to a language's main strings.
void AddSlidingBlockStrings(DemoLanguage& language);

// The kind's tutorial pages in the tutorial table (entries 35 to 39).
void SetSlidingBlockTutorial(std::array<int32_t, 50>& table);

// sound: the sound table's index of a file name, -1 for none.
bool AddDemoSlidingBlock(PakWriter& pak, const std::function<int16_t(const char*)>& sound, DemoLevelTotals& totals,
                         std::string& error);

// The demo's tile puzzle: a 3 x 3 picture with a blank, played with the slide, swap and turn
// tools (modes 0x37), its seven buttons from one atlas, and the tutorial's texts.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "tools/datakit/PakWriter.h"
#include "tools/demodata/DemoLevels.h"

struct DemoLanguage;

inline constexpr int32_t DEMO_TILE_PUZZLE_LEVEL = 1;

// The tutorial's texts, appended to a language's main strings.
void AddTilePuzzleStrings(DemoLanguage& language);
// The entries of the tutorial table the kind reads (18 to 27).
void SetTilePuzzleTutorial(std::array<int32_t, 50>& table);

// sound: the sound table's index of a file name, -1 for none. Adds its elements and view.
bool AddDemoTilePuzzle(PakWriter& pak, const std::function<int16_t(const char*)>& sound, DemoLevelTotals& totals,
                       std::string& error);

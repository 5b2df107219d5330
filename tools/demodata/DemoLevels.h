// The demo's hidden-object levels: the study, where every phase of the kind is played (extra
// objects, two coins shuffled, a door that is a link, two gems for the tooltip, a lamp on a shelf
// with a ghost, a quiz, the arrows), and the garden, whose exit ends the game. Their scene pictures,
// meshes, level files and the texts of every language.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/datakit/PakWriter.h"
#include "tools/demodata/DemoOverlays.h"

struct DemoLanguage;

// The construction's level kinds in play order: the study first, the garden last. Each level's
// exit leads to the next one; the garden's ends the game.
inline constexpr std::array<uint32_t, 5> DEMO_LEVEL_KINDS = {0x4001, 0x4002, 0x4004, 0x4003, 0x4001};
inline constexpr int DEMO_LEVEL_COUNT = static_cast<int>(DEMO_LEVEL_KINDS.size());
inline constexpr int32_t DEMO_STUDY_LEVEL = 0;
inline constexpr int32_t DEMO_GARDEN_LEVEL = DEMO_LEVEL_COUNT - 1;

// Elements of the study the tooltip and the tests name.
inline constexpr int32_t STUDY_KEY = 1;
inline constexpr int32_t STUDY_CUP = 2;
inline constexpr int32_t STUDY_COIN_A = 3;
inline constexpr int32_t STUDY_COIN_B = 4;
inline constexpr int32_t STUDY_RING = 5;
inline constexpr int32_t STUDY_DOOR = 6; // a link back to the entry of its phase
inline constexpr int32_t STUDY_GEM_A = 7;
inline constexpr int32_t STUDY_GEM_B = 8;
inline constexpr int32_t STUDY_LAMP = 9;
inline constexpr int32_t STUDY_DECORATION = 13; // shown by the tooltip's completion

// What the levels add to the totals of the virgin profile's header.
struct DemoLevelTotals {
    uint32_t elements = 0;
    uint32_t views = 0;
};

// The levels' texts, appended to a language's main strings.
void AddLevelStrings(DemoLanguage& language);

// The kind's tutorial pages in the tutorial table (entries 2 to 17).
void SetHiddenObjectsTutorial(std::array<int32_t, 50>& table);

// The texts of tooltip 0, which collects the study's gems.
DemoTooltipTexts StudyTooltipTexts();

// sound: the sound table's index of a file name, -1 for none.
bool AddDemoLevels(PakWriter& pak, const std::function<int16_t(const char*)>& sound, DemoLevelTotals& totals,
                   std::string& error);

// The demo's hidden-object levels: the study, where every phase of the kind is played (extra
// objects, two coins shuffled, a door that is a link, two gems for the tooltip, a hidden lamp with
// a ghost, a quiz, the arrows), and the garden, whose exit ends the game. Their scene pictures,
// meshes, level files and the texts of every language.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/datakit/PakWriter.h"
#include "tools/demodata/DemoOverlays.h"

struct DemoLanguage;

inline constexpr int DEMO_LEVEL_COUNT = 2;

// Elements of the study the tooltip and the tests name.
inline constexpr int32_t STUDY_GEM_A = 7;
inline constexpr int32_t STUDY_GEM_B = 8;
inline constexpr int32_t STUDY_DECORATION = 13; // shown by the tooltip's completion

// What the levels add to the totals of the virgin profile's header.
struct DemoLevelTotals {
    uint32_t elements = 0;
    uint32_t views = 0;
};

// The levels' texts, appended to a language's main strings.
void AddLevelStrings(DemoLanguage& language);

// The texts of tooltip 0, which collects the study's gems.
DemoTooltipTexts StudyTooltipTexts();

// sound: the sound table's index of a file name, -1 for none.
bool AddDemoLevels(PakWriter& pak, const std::function<int16_t(const char*)>& sound, DemoLevelTotals& totals,
                   std::string& error);

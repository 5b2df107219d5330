// Writes the hidden-object part of a level file's view: what follows the common part of every
// view, one such part per view in view order. Laid out field by field, little-endian and packed;
// the scene actions in their stored form (a count byte, then two bytes or one byte per entry).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/datakit/LevelFileWriter.h"

// Action entries as the level writer takes them: element references or {value, screen} pairs
// for the two-byte kinds, tooltip indices for OpenTooltip and CloseTooltip.
using HoPairAction = SceneActionEntries;
using HoByteAction = SceneActionEntries;

struct HoPhaseRecord {
    ViewTextRecord start;
    ViewTextRecord done;
    uint8_t shuffle = 0;
    int32_t extraSeconds = 0;
    uint8_t ghosts = 0;
    int32_t view = -1;
    int32_t level = -1;
    int32_t nextPhase = 6;
    HoByteAction closeTooltip;
    HoByteAction openTooltip;
};

struct HoQuizBranch {
    int32_t message = -1;
    HoPairAction triggerTooltip, show, hide, disable, enable, setView;
    int32_t view = -1;
    int32_t level = -1;
    uint16_t sound = 0xFFFF;
};

// Branch 0 serves a right answer and stores its actions only when the answer is right.
struct HoQuizAnswer {
    int32_t text = -1;
    uint8_t right = 0;
    std::array<HoQuizBranch, 2> branches;
};

struct HoViewPart {
    int32_t toolbarMaxVisible = 4;
    int32_t maxToolbarIds = 4;
    int32_t firstPhase = 6;
    HoPairAction link;
    int32_t linkView = -1;
    int32_t linkLevel = -1;
    int32_t linkPhase = 14;
    ViewTextRecord linkText;
    HoPairAction pin;
    std::array<HoPhaseRecord, 4> phases;
    uint16_t ghostClickSound = 0xFFFF;
    int32_t question = -1;
    int32_t layout = 0;
    std::array<HoQuizAnswer, 4> answers;
    std::array<uint16_t, 4> clickSounds{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    std::array<uint16_t, 4> allFoundSounds{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
};

class HiddenObjectsViewWriter {
public:
    // 378 bytes with every action empty, 6 more per right answer, and each action's entries.
    // Refuses an action of more than 255 entries.
    static bool Append(std::vector<uint8_t>& out, const HoViewPart& view, std::string& error);
    // A whole hidden-object level file: the common part, then one hidden-object part per view.
    static bool BuildLevel(std::string_view appName, const LayeredDefinition& definition, const LevelCommonPart& common,
                           const std::vector<HoViewPart>& views, std::vector<uint8_t>& out, std::string& error);
};

// Writes the hidden-object part of a level file's view: what follows the common part of every
// view, one such part per view in view order. Laid out field by field, little-endian and packed;
// the scene actions in their stored form (a count byte, then two bytes or one byte per entry).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// A text record of a view, 10 bytes.
struct HoTextRecord {
    int32_t text = -1;
    uint8_t repeat = 0;
    int32_t reserved = 0;
    uint8_t shown = 0;
};

// Two-byte entries as 16-bit values: an element reference (element | screen << 8, | 0x8000 for a
// tooltip) or a pair {value, screen index} as value | index << 8. One-byte entries: tooltip indices.
using HoPairAction = std::vector<uint16_t>;
using HoByteAction = std::vector<uint8_t>;

struct HoPhaseRecord {
    HoTextRecord start;
    HoTextRecord done;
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
    HoTextRecord linkText;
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
    static void AppendText(std::vector<uint8_t>& out, const HoTextRecord& text);
};

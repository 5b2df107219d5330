// The demo's overlays: the timer of the timed mode (a frame at the top right with the time left
// in it), the labels the popup pages show behind their text (one dark panel), and tooltip 0,
// a panel at the left edge listing two gems to collect in level 0, whose completion reveals a
// decoration of that level.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/PakWriter.h"

// The elements of the labels and of the timer, and those of the tooltip.
inline constexpr uint32_t DEMO_OVERLAY_ELEMENTS = 2;
inline constexpr uint32_t DEMO_TOOLTIP_ELEMENTS = 4;

// The labels and the timer with their meshes and pictures.
bool AddOverlays(PakWriter& pak, std::string& error);

// The timer's part of a profile at the start of a game, appended to a profile's world parts.
void AppendDemoTimerStartState(std::vector<uint8_t>& worldParts);

// Tooltip 0 with its meshes and pictures, its entries keyed to level 0's elements 7 and 8, texts
// from the main strings and sounds from the sound table given; its start state is appended to the world parts of a
// profile.
struct DemoTooltipTexts {
    int32_t gemA = -1, gemB = -1, done = -1;
};
bool AddDemoTooltip(PakWriter& pak, const DemoTooltipTexts& texts, uint16_t clickSound, uint16_t doneSound,
                    std::vector<uint8_t>& state, std::string& error);

// The play screen's HUD in the demo: the toolbar and menubar bands, the menubar's four buttons,
// the hint's charge timer and sprite under the names the compiled-in settings give, and the hint
// and stars files, both sounding the hint's tone.
#pragma once

#include <cstdint>
#include <string>

#include "tools/datakit/PakWriter.h"

// The bands' sizes, which the names the settings give their pictures carry: levels fit their
// scenes beside them.
inline constexpr uint32_t DEMO_MENUBAR_WIDTH = 60, DEMO_TOOLBAR_HEIGHT = 45;

// hintSound: the sound-table entry the hint and the stars play.
bool AddHud(PakWriter& pak, const char* face, int16_t hintSound, std::string& error);

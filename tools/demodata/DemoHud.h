// The play screen's HUD in the demo: the toolbar and menubar bands, the menubar's four buttons,
// the hint's charge timer and sprite under the names the compiled-in settings give, and the hint
// and stars files, each with a tone of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "tools/datakit/PakWriter.h"

// The bands' sizes, which the names the settings give their pictures carry: levels fit their
// scenes beside them.
inline constexpr uint32_t DEMO_MENUBAR_WIDTH = 60, DEMO_TOOLBAR_HEIGHT = 45;

// sound: the sound-table entry of a sound's name, -1 for none.
bool AddHud(PakWriter& pak, const char* face, const std::function<int16_t(const char*)>& sound, std::string& error);

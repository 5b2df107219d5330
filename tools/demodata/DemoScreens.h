// The demo's screens: the three intro logos, the background, loading, capture, blank and touch
// pictures under the names the compiled-in settings give, and the intro and outro menus, each a
// sky, hills and a title sign (with a French sign beside it) that rise into place.
#pragma once

#include <string>

#include "tools/datakit/PakWriter.h"

// The elements the two menus hold together: one per layer.
inline constexpr uint32_t DEMO_MENU_ELEMENTS = 6;

bool AddScreens(PakWriter& pak, const char* face, std::string& error);

// The demo's menu dialog: its file (the string of each item, the click sound, the frame borders),
// the texts of its items in every demo language, the nine frame pictures, the atlases of its
// buttons, icons and flags, the platform logo and the three logos of the credits.
#pragma once

#include <cstdint>
#include <string>

#include "tools/datakit/PakWriter.h"
#include "tools/demodata/DemoLanguage.h"

// Appends the items' texts to the language's main strings, noting where they start.
void AddMenuDialogStrings(DemoLanguage& language);

// The dialog's file and pictures; clickSound is the click's index in the sound table. The texts
// are those of DemoLanguages(). Pictures with text are set in the face of that file.
bool AddMenuDialog(PakWriter& pak, const char* face, int16_t clickSound, std::string& error);

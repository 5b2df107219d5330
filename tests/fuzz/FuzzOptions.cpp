// Takes each input as the options file of the save folder and reads it as the shell does before
// the window exists; whatever it holds, every option must come out within its bounds.
#include <cmath>

#include "game/world/OptionsFile.h"
#include "tests/fuzz/FuzzSaveFolder.h"
#include "ui/text/LanguageDescriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzSaveFolder folder;
    CHiddenObjectsWorld& world = folder.World();
    // The save folder is made by the first read.
    world.LoadOptions(LANGUAGE_NONE);
    FuzzSaveFolder::Write(folder.SavePath("options.sav"), data, size);
    world.LoadOptions(LANGUAGE_NONE);

    const GameData& gd = world.m_GameData;
    if (gd.m_nLanguage < 0 || gd.m_nLanguage >= LANGUAGE_SLOTS || gd.m_nProfile > NO_PROFILE_SLOT)
        __builtin_trap();
    if (!(gd.m_fMusicVolume >= 0.0f && gd.m_fMusicVolume <= 1.0f && gd.m_fSoundVolume >= 0.0f &&
          gd.m_fSoundVolume <= 1.0f))
        __builtin_trap();
    for (const auto& name : gd.m_aProfileNames)
        if (name[PROFILE_NAME_CHARS - 1] != 0)
            __builtin_trap();
    if (gd.m_wszLogin[LOGIN_CHARS - 1] || gd.m_wszPassword[LOGIN_CHARS - 1] || gd.m_wszEmail[EMAIL_CHARS - 1])
        __builtin_trap();
    return 0;
}

// One entry of the game's sound table (GameData m_pSounds, one per name of the sound-name table):
// the sound the audio module made for it at load time and how long its data is kept.
#pragma once

#include <cstdint>

class CSound;

// How an entry lives through the screen changes. Each change turns 1 and 3 into 2 and releases
// the data of 2, so a sound is kept exactly one change after it was last registered.
enum SoundState : uint32_t {
    SOUND_STATE_UNLOADED = 0,   // no data
    SOUND_STATE_REGISTERED = 1, // registered since the last change
    SOUND_STATE_IN_USE = 2,     // kept over the last change
    SOUND_STATE_MARKED = 3,     // a level's sound that must outlive the next change (its exit sound)
};

struct SoundEntry {
    CSound* m_pSound; // made with CAudioEngine::CreateSound (0, 0); destroyed with the module
    uint32_t m_nState;
};

// The background music: one looping sound of the music kind, loaded from the file that [MUSIC]
// MUSIC_FILE_NAME names under the data folder. It plays while the music volume is not 0.
#pragma once

#include "core/Result.h"
#include "core/WorldObject.h"

class CSound;

class CTpxMusicManager : public CWorldObject {
public:
    explicit CTpxMusicManager(WorldData* worldData) : CWorldObject(worldData) {}
    ~CTpxMusicManager() override = default;
    CTpxMusicManager(const CTpxMusicManager&) = delete;
    CTpxMusicManager& operator=(const CTpxMusicManager&) = delete;

    // Makes the sound and reads its file: 0, or ERR_FAILED (the sound, when made, stays for
    // Unload).
    RESULT Load();
    // Gives the sound back to the audio module. Always 0.
    RESULT Unload();
    // A volume above 0 starts the music when it is not playing; 0 stops it when stopWhenSilent.
    void SetVolume(float volume, bool stopWhenSilent);

    CSound* m_pMusic = nullptr;
};

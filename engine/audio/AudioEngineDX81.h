// The audio module over DirectSound 8: it opens the device on the main window, sets the primary
// buffer to 16-bit stereo at 44100 Hz, prepares a 3D listener and makes CSoundDS8 sounds.
#pragma once

#include <cstdint>

#include "core/Result.h"
#include "engine/audio/AudioEngine.h"
#include "platform/dsound/DSound.h"

class CSound;
class CWorld;
class CWorldObject;

// What the sounds reach DirectSound through; published as WorldData::m_pAudioDevice.
struct CAudioDeviceDX81 {
    IDirectSound8* m_pDirectSound;
    DWORD m_dwApply; // DS3D_IMMEDIATE
    IDirectSound3DListener* m_pListener;
    DS3DLISTENER m_Listener;
};

class CAudioEngineDX81 : public CAudioEngine {
public:
    explicit CAudioEngineDX81(WorldData* worldData);
    ~CAudioEngineDX81() override;

    // ERR_FAILED when there is no device or any set-up step fails; the world then goes on
    // without audio.
    RESULT Load(HWND hWnd) override;
    RESULT Unload() override;
    CSound* CreateSound(uint32_t flags, uint32_t options) override;
    // ERR_FAILED for null; 0 while the sound is still referenced or is not in the list; the last
    // reference gives the sound's Release result.
    RESULT DestroySound(CSound* sound) override;

    RESULT SetPrimaryFormat(uint16_t channels, uint32_t samplesPerSec, uint16_t bitsPerSample);
    RESULT CreateListener();

    CAudioDeviceDX81 m_Device{};
};

// Registers "DirectX Audio 8.1" as an audio module: 0, or ERR_OUT_OF_MEMORY.
RESULT RegisterAudioModuleDX81(CWorld* world);
// The module entry's factory: a new CAudioEngineDX81, or null.
CWorldObject* CreateAudioModuleDX81(WorldData* worldData);

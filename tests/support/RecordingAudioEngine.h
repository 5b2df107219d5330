// An audio module without a device, for tests. Its sounds keep what a sound keeps (data, playing,
// looping, volume) and count the calls made on them; the module counts the sounds it made and
// destroyed. A file loads only when the test named its path in m_files, so any other path is a
// missing file. The module's own loads set the volume, pan and looping as the real one does,
// without counting them as calls.
#pragma once

#include <cstdint>
#include <ostream>
#include <set>
#include <string>

#include "core/ModuleRegistry.h"
#include "core/World.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/Sound.h"

class CRecordingAudioEngine;

// The calls made on one sound.
struct SoundCalls {
    int loads = 0;
    int releases = 0;
    int plays = 0;
    int stops = 0;
    int volumes = 0;  // SetVolume
    int loopings = 0; // SetLooping

    bool operator==(const SoundCalls&) const = default;
};
std::ostream& operator<<(std::ostream& out, const SoundCalls& calls);

class CRecordingSound : public CSound {
public:
    CRecordingSound(WorldData* worldData, uint32_t flags, uint32_t options, CRecordingAudioEngine* engine)
        : CSound(worldData, flags, options), m_pEngine(engine)
    {
    }

    RESULT Release() override;
    // Playing needs data, as with the real module; the call is counted either way.
    RESULT Play() override;
    RESULT Stop() override;
    RESULT Pause() override;
    float GetFrequency() override { return m_fFrequency; }
    RESULT SetFrequency(float ratio) override;
    float GetPan() override { return m_fPan; }
    RESULT SetPan(float pan) override;
    float GetVolume() override { return m_fVolume; }
    RESULT SetVolume(float volume) override;
    bool IsLooping() override { return (m_dwOptions & SOUND_LOOP) != 0; }
    RESULT SetLooping(bool looping) override;
    bool IsPlaying() override { return m_bPlaying; }
    RESULT SetPlayPosition(uint32_t) override { return 0; }
    RESULT Rewind() override { return 0; }
    RESULT SetPosition(float, float, float) override { return 0; }
    RESULT SetVelocity(float, float, float) override { return 0; }
    // Named as the base names it; ERR_FAILED unless the path is one of the module's files.
    RESULT LoadAudioFromFile(const char16_t* path, bool keepPath) override;

    CRecordingAudioEngine* m_pEngine;
    SoundCalls m_calls;
    bool m_bLoaded = false;
    bool m_bPlaying = false;
    float m_fVolume = 1.0f;
    float m_fPan = 0.0f;
    float m_fFrequency = 1.0f;
    std::u16string m_lastPath; // of the last load, found or not
};

class CRecordingAudioEngine : public CAudioEngine {
public:
    explicit CRecordingAudioEngine(WorldData* worldData) : CAudioEngine(worldData), m_files(s_startFiles) {}

    // Null when m_bFailCreate is set.
    CSound* CreateSound(uint32_t flags, uint32_t options) override;
    RESULT DestroySound(CSound* sound) override;

    // The paths that load in a module made from now on, for worlds that make it in their Load.
    static inline std::set<std::u16string> s_startFiles;

    std::set<std::u16string> m_files; // the paths that load
    bool m_bFailCreate = false;
    int m_nCreated = 0;
    int m_nDestroyed = 0;
};

// Registers it under the default audio row; ValidateModules(.., 2, ..) then selects it.
RESULT RegisterRecordingAudioModule(CWorld* world);

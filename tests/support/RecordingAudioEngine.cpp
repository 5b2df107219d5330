/*
 * Plays nothing, but keeps the state and the call counts that tests ask about. The engine creates
 * sounds, holds them in its list and counts those made and destroyed; a sound's load succeeds only
 * for a path in the engine's m_files. RegisterRecordingAudioModule puts this engine in the world's
 * audio slot.
 */
#include "tests/support/RecordingAudioEngine.h"

#include <new>

std::ostream& operator<<(std::ostream& out, const SoundCalls& calls)
{
    return out << "{loads " << calls.loads << ", releases " << calls.releases << ", plays " << calls.plays << ", stops "
               << calls.stops << ", volumes " << calls.volumes << ", loopings " << calls.loopings << "}";
}

RESULT CRecordingSound::Release()
{
    ++m_calls.releases;
    m_bLoaded = false;
    m_bPlaying = false;
    return CSound::Release();
}

RESULT CRecordingSound::Play()
{
    ++m_calls.plays;
    // Playing an unloaded sound is counted and returns 0, but the sound does not become playing.
    m_bPlaying = m_bLoaded;
    return 0;
}

RESULT CRecordingSound::Stop()
{
    ++m_calls.stops;
    m_bPlaying = false;
    return 0;
}

RESULT CRecordingSound::Pause()
{
    m_bPlaying = false;
    return 0;
}

RESULT CRecordingSound::SetFrequency(float ratio)
{
    m_fFrequency = ratio;
    return 0;
}

RESULT CRecordingSound::SetPan(float pan)
{
    m_fPan = pan;
    return 0;
}

RESULT CRecordingSound::SetVolume(float volume)
{
    ++m_calls.volumes;
    m_fVolume = volume;
    return 0;
}

RESULT CRecordingSound::SetLooping(bool looping)
{
    ++m_calls.loopings;
    m_dwOptions = looping ? (m_dwOptions | SOUND_LOOP) : (m_dwOptions & ~SOUND_LOOP);
    return 0;
}

RESULT CRecordingSound::LoadAudioFromFile(const char16_t* path, bool keepPath)
{
    // Counted before anything can fail, so failed loads count too.
    ++m_calls.loads;
    // A load first drops what was there, as the module's does.
    m_bLoaded = false;
    m_bPlaying = false;
    // A null path is recorded as an empty string, since a string cannot be made from a null
    // pointer.
    m_lastPath = path ? path : u"";
    const RESULT named = CSound::LoadAudioFromFile(path, keepPath);
    if (named < 0 || !path || !m_pEngine->m_files.contains(path))
        return ERR_FAILED;
    m_bLoaded = true;
    // Pan and volume go back to their defaults only on a successful load; the frequency stays as
    // it was set.
    m_fPan = 0.0f;
    m_fVolume = 1.0f;
    return 0;
}

CSound* CRecordingAudioEngine::CreateSound(uint32_t flags, uint32_t options)
{
    if (m_bFailCreate)
        return nullptr;
    auto* sound = new (std::nothrow) CRecordingSound(m_pWorldData, flags, options, this);
    if (!sound)
        return nullptr;
    // The list holds the pointer as an integer key. When it cannot be added, nothing else refers
    // to the sound, so it is deleted here.
    if (m_listSounds.AddTailCounted(reinterpret_cast<uintptr_t>(sound), flags & RESOURCE_SHARED) < 0) {
        delete sound;
        return nullptr;
    }
    ++m_nCreated;
    return sound;
}

RESULT CRecordingAudioEngine::DestroySound(CSound* sound)
{
    if (!sound)
        return ERR_FAILED;
    // A negative result leaves the sound alive and still returns 0, so m_nDestroyed counts only
    // sounds really deleted.
    if (m_listSounds.ReleaseKey(reinterpret_cast<uintptr_t>(sound), false) < 0)
        return 0;
    ++m_nDestroyed;
    const RESULT result = sound->Release();
    delete sound;
    return result;
}

namespace {

CWorldObject* CreateRecordingAudioModule(WorldData* worldData) { return new CRecordingAudioEngine(worldData); }

} // namespace

RESULT RegisterRecordingAudioModule(CWorld* world)
{
    ModuleEntry* entry = RegisterModule(MODULE_AUDIO, world->m_pWorldData);
    if (!entry)
        return ERR_OUT_OF_MEMORY;
    *entry = ModuleEntry{&g_aAudioModuleDescriptors[2], &CreateRecordingAudioModule, &DestroyModule};
    return 0;
}

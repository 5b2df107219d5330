/*
 * Owns one looping sound from Load to Unload and drives its playback from the volume. Load has to
 * come first: without a sound, SetVolume does nothing.
 */
#include "game/world/TpxMusicManager.h"

#include "core/Format.h"
#include "core/Log.h"
#include "core/ParameterReader.h"
#include "core/World.h"
#include "core/WorldData.h"
#include "engine/audio/AudioEngine.h"

namespace {

// The music's log line is kept but not written.
constexpr bool LOG_MUSIC = false;
constexpr const char16_t* DEFAULT_MUSIC_FILE = u"music.wav";

// Null when a link of the chain is missing, which Load reports as failure.
CAudioEngine* AudioEngine(const WorldData* wd) { return wd && wd->m_pWorld ? wd->m_pWorld->m_pAudioEngine : nullptr; }

} // namespace

RESULT CTpxMusicManager::Load()
{
    WorldData* wd = m_pWorldData;
    CAudioEngine* audio = AudioEngine(wd);
    m_pMusic = audio ? audio->CreateSound(SOUND_MUSIC, 0) : nullptr;
    if (!m_pMusic)
        return ERR_FAILED;
    m_pMusic->SetLooping(true);

    char16_t path[MAX_PATH_CHARS];
    // Without parameters the default name is joined directly to the data path, which therefore has
    // to end in its own separator.
    if (wd->m_pGameParams)
        wd->m_pGameParams->GetPath(u"MUSIC", u"MUSIC_FILE_NAME", DEFAULT_MUSIC_FILE, path, MAX_PATH_CHARS,
                                   wd->m_szDataPath);
    else
        FormatString(path, u"%s%s", wd->m_szDataPath, DEFAULT_MUSIC_FILE);
    if (m_pMusic->LoadAudioFromFile(path, false) < 0) {
        Log(wd->m_szLogPath, LOG_MUSIC, u"# CTpxMusicManager::Load failed! (\"%s\")\n", path);
        return ERR_FAILED;
    }
    return 0;
}

RESULT CTpxMusicManager::Unload()
{
    if (CAudioEngine* audio = AudioEngine(m_pWorldData); audio && m_pMusic)
        audio->DestroySound(m_pMusic);
    // Cleared even when no engine was found, so later calls see no sound.
    m_pMusic = nullptr;
    return 0;
}

void CTpxMusicManager::SetVolume(float volume, bool stopWhenSilent)
{
    if (!m_pMusic)
        return;
    m_pMusic->SetVolume(volume);
    // The volume is already set here, so the music starts at its new level. At 0 without
    // stopWhenSilent it goes on playing silently.
    if (volume != 0.0f) {
        if (!m_pMusic->IsPlaying())
            m_pMusic->Play();
    } else if (stopWhenSilent && m_pMusic->IsPlaying()) {
        m_pMusic->Stop();
    }
}

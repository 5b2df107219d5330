// The game world's sound table and music. Entries are read on their first registration and given
// up two screen changes after their last one; nothing here acts without an audio module.
#include <new>

#include "core/Log.h"
#include "core/MemoryParameterFile.h"
#include "core/WideString.h"
#include "engine/audio/AudioEngine.h"
#include "game/world/HiddenObjectsWorld.h"
#include "game/world/SaveFolder.h"
#include "game/world/SoundEntry.h"
#include "game/world/TpxMusicManager.h"

namespace {

// The sound table's log lines are kept but not written.
constexpr bool LOG_SOUND = false;

// Entries that a screen change keeps: registered on the screen before, or marked by a level.
bool IsKept(uint32_t state) { return state == SOUND_STATE_IN_USE || state == SOUND_STATE_MARKED; }

// The volume of the sounds the last change kept; those registered since keep theirs.
void SetVolumeInUse(GameData& gd, float volume)
{
    // The table is null until CreateSoundEntries has run and again after FreeSoundEntries, while
    // the count says nothing about either.
    if (!gd.m_pSounds)
        return;
    for (uint32_t i = 0; i < gd.m_nSoundCount; ++i)
        if (gd.m_pSounds[i].m_nState == SOUND_STATE_IN_USE && gd.m_pSounds[i].m_pSound)
            gd.m_pSounds[i].m_pSound->SetVolume(volume);
}

} // namespace

// Registers an entry for the screen being opened. An unloaded one is read from its file, a kept
// one only has its loop flag brought up to date, and one already registered since the last change
// keeps the loop flag of its first registration.
void CHiddenObjectsWorld::AddAudio(uint32_t index, bool loop)
{
    WorldData* wd = m_pWorldData;
    GameData& gd = m_GameData;
    if (!m_pAudioEngine)
        return;
    if (index >= gd.m_nSoundCount || !gd.m_pSounds) {
        Log(wd->m_szLogPath, LOG_SOUND, u"# CHiddenObjectsWorld::AddAudio failed! invalid index !!!\n");
        return;
    }
    SoundEntry& entry = gd.m_pSounds[index];
    CSound* sound = entry.m_pSound;
    if (!sound)
        return;
    // A kept entry needs no second read, so sharing a sound between two screens costs no file
    // access.
    if (IsKept(entry.m_nState)) {
        if (sound->IsLooping() != loop)
            sound->SetLooping(loop);
    } else if (entry.m_nState == SOUND_STATE_UNLOADED) {
        sound->SetLooping(loop);
        const char16_t* name = gd.m_pSoundNames + gd.m_pSoundNameOffsets[index];
        char16_t path[MAX_PATH_CHARS];
        // The names were checked when the table was read; a path cut short or leaving the data
        // folder is not read all the same.
        const bool named =
            IsSafeRelativePath(name) && FormatPath(path, MAX_PATH_CHARS, u"%s%s", wd->m_szDataPath, name);
        // On failure the state stays unloaded, so the next registration tries the file again with
        // the same sound object.
        if (!named || sound->LoadAudioFromFile(path, false) < 0) {
            Log(wd->m_szLogPath, LOG_SOUND, u"# CHiddenObjectsWorld::AddAudio failed! \"%s\" is missing !!!\n",
                named ? path : name);
            sound->Stop();
            sound->Release();
            return;
        }
    }
    // A kept sound may have been turned down by FadeOldSounds; this brings it back to full volume,
    // and the new state takes it out of the reach of later fades.
    sound->SetVolume(gd.m_fSoundVolume);
    entry.m_nState = SOUND_STATE_REGISTERED;
}

// Gives null for a negative or too large index. The state is not looked at, so the sound returned
// may have no audio read yet.
CSound* CHiddenObjectsWorld::GetTableSound(int32_t index)
{
    const GameData& gd = m_GameData;
    if (!m_pAudioEngine || !gd.m_pSounds || index < 0 || index >= gd.m_nSoundCount)
        return nullptr;
    return gd.m_pSounds[index].m_pSound;
}

void CHiddenObjectsWorld::ApplySoundVolume()
{
    if (m_pAudioEngine)
        SetVolumeInUse(m_GameData, m_GameData.m_fSoundVolume);
}

// An alpha of 0.5 with a sound volume of 0.8 gives 0.4. Entries registered for the next screen are
// left alone.
void CHiddenObjectsWorld::FadeOldSounds(float alpha)
{
    if (m_pAudioEngine)
        SetVolumeInUse(m_GameData, alpha * m_GameData.m_fSoundVolume);
}

// Ages the table by one screen change and must run after the new screen has registered its sounds.
// A sound registered while screen A opens becomes in use in the call that ends that opening; the
// call for screen B releases it, unless B registered it again first.
void CHiddenObjectsWorld::ReleaseUnusedSounds()
{
    GameData& gd = m_GameData;
    if (!gd.m_pSounds)
        return;
    for (uint32_t i = 0; i < gd.m_nSoundCount; ++i) {
        SoundEntry& entry = gd.m_pSounds[i];
        switch (entry.m_nState) {
        case SOUND_STATE_IN_USE:
            if (entry.m_pSound) {
                entry.m_pSound->Stop();
                entry.m_pSound->Release();
            }
            entry.m_nState = SOUND_STATE_UNLOADED;
            break;
        case SOUND_STATE_REGISTERED:
        case SOUND_STATE_MARKED:
            entry.m_nState = SOUND_STATE_IN_USE;
            break;
        default:
            break;
        }
    }
}

// Needs the sound count to be set. Without an audio module it succeeds with no table, and the
// other methods cope with that.
RESULT CHiddenObjectsWorld::CreateSoundEntries()
{
    GameData& gd = m_GameData;
    if (!m_pAudioEngine)
        return 0;
    // The braces clear every entry, so if a sound cannot be created halfway, the rest of the table
    // holds null pointers, which the loops here skip.
    gd.m_pSounds = new (std::nothrow) SoundEntry[gd.m_nSoundCount]{};
    if (!gd.m_pSounds)
        return ERR_OUT_OF_MEMORY;
    for (uint32_t i = 0; i < gd.m_nSoundCount; ++i) {
        gd.m_pSounds[i].m_pSound = m_pAudioEngine->CreateSound(0, 0);
        if (!gd.m_pSounds[i].m_pSound)
            return ERR_FAILED;
    }
    return 0;
}

void CHiddenObjectsWorld::FreeSoundEntries()
{
    GameData& gd = m_GameData;
    // Sounds are stopped while the table can still reach them.
    StopSoundTable();
    delete[] gd.m_pSounds;
    gd.m_pSounds = nullptr;
}

void CHiddenObjectsWorld::StopSoundTable()
{
    GameData& gd = m_GameData;
    if (!gd.m_pSounds)
        return;
    for (uint32_t i = 0; i < gd.m_nSoundCount; ++i)
        if (gd.m_pSounds[i].m_pSound)
            gd.m_pSounds[i].m_pSound->Stop();
}

RESULT CHiddenObjectsWorld::LoadMusic()
{
    WorldData* wd = m_pWorldData;
    if (!m_pAudioEngine)
        return 0;
    m_pMusicManager = new (std::nothrow) CTpxMusicManager(wd);
    // A manager whose Load failed stays in the member, so UnloadMusic is still what frees it.
    if (!m_pMusicManager || m_pMusicManager->Load() < 0) {
        StrCopyW(wd->m_szLastError, MAX_PATH_CHARS, u"Missing music file");
        Log(wd->m_szLogPath, LOG_SOUND, u"# CHiddenObjectsWorld::Load failed! CTpxMusicManager error\n");
        return ERR_FAILED;
    }
    return 0;
}

void CHiddenObjectsWorld::UnloadMusic()
{
    if (!m_pMusicManager)
        return;
    m_pMusicManager->Unload();
    delete m_pMusicManager;
    m_pMusicManager = nullptr;
}

void CHiddenObjectsWorld::ApplyMusicVolume()
{
    if (m_pAudioEngine && m_pMusicManager)
        m_pMusicManager->SetVolume(m_GameData.m_fMusicVolume, true);
}

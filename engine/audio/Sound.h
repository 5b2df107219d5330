// A sound made by the audio module: loaded once from a WAV source, then played, paused, stopped
// and looped, with volume, pan and frequency as normalised values.
//
// The base keeps the creation flags, the options and the name; the module's sounds do the rest.
// It is all inline, like the module's base, so that code holding sounds links without a module.
#pragma once

#include <cstdint>
#include <new>

#include "core/PackerFile.h"
#include "core/Result.h"
#include "core/WideString.h"
#include "core/WorldData.h"
#include "core/WorldObject.h"
#include "engine/render/RenderConstants.h" // RESOURCE_SHARED, kept as the node byte of the module's list

// Creation flags, besides RESOURCE_SHARED.
inline constexpr uint32_t SOUND_MUSIC = 0x2; // follows the music volume
inline constexpr uint32_t SOUND_3D = 0x4;    // a 3D buffer
// Options.
inline constexpr uint32_t SOUND_LOOP = 0x1;

class CSound : public CWorldObject {
public:
    CSound(WorldData* worldData, uint32_t flags, uint32_t options)
        : CWorldObject(worldData), m_dwFlags(flags), m_dwOptions(options)
    {
    }
    ~CSound() override { delete[] m_pszName; }
    CSound(const CSound&) = delete;
    CSound& operator=(const CSound&) = delete;

    virtual RESULT Init() { return 0; }
    // Drops the loaded data and the name.
    virtual RESULT Release() { return SetName(nullptr); }
    virtual RESULT Play() = 0;
    virtual RESULT Stop() = 0;
    virtual RESULT Pause() = 0;
    // Playback rate relative to 44100 Hz.
    virtual float GetFrequency() = 0;
    virtual RESULT SetFrequency(float ratio) = 0;
    // -1 left .. 1 right.
    virtual float GetPan() = 0;
    virtual RESULT SetPan(float pan) = 0;
    // 1 is full level, 0 is -20 dB.
    virtual float GetVolume() = 0;
    virtual RESULT SetVolume(float volume) = 0;
    virtual bool IsLooping() = 0;
    virtual RESULT SetLooping(bool looping) = 0;
    virtual bool IsPlaying() = 0;
    virtual RESULT SetPlayPosition(uint32_t bytes) = 0;
    virtual RESULT Rewind() = 0;
    virtual RESULT SetPosition(float x, float y, float z) = 0;
    virtual RESULT SetVelocity(float x, float y, float z) = 0;
    // The base only names the sound: the file-name part of name.
    virtual RESULT MakeAudioFromAddress(const void*, uint32_t, const char16_t* name)
    {
        return SetName(GetFileName(name));
    }
    // The base only names the sound after the entry (packer right after a successful LookupEntry).
    virtual RESULT LoadAudioFromPacker(PackerFile* packer) { return SetName(packer ? packer->m_szEntryName : nullptr); }
    // The base only names the sound: the path less WorldData::m_nResourceNameSkip leading
    // characters, or its file-name part when that value is -1 and keepPath is not set.
    virtual RESULT LoadAudioFromFile(const char16_t* path, bool keepPath)
    {
        if (!path)
            return SetName(nullptr);
        const int32_t skip = m_pWorldData ? m_pWorldData->m_nResourceNameSkip : -1;
        if (skip == -1 && !keepPath)
            return SetName(GetFileName(path));
        // keepPath with no skip set keeps the whole path; a skip past the end leaves it empty.
        const size_t length = StrLenW(path);
        const size_t drop = skip < 0 ? 0 : static_cast<size_t>(skip);
        return SetName(path + (drop < length ? drop : length));
    }
    virtual RESULT SaveAudioToFile(const char16_t*) { return ERR_FAILED; }

    uint32_t m_dwFlags;
    uint32_t m_dwOptions;
    char16_t* m_pszName = nullptr; // owned

protected:
    // Replaces the name with a copy of text (none for null): 0, or ERR_OUT_OF_MEMORY.
    RESULT SetName(const char16_t* text)
    {
        delete[] m_pszName;
        m_pszName = nullptr;
        if (!text)
            return 0;
        const size_t length = StrLenW(text);
        m_pszName = new (std::nothrow) char16_t[length + 1];
        if (!m_pszName)
            return ERR_OUT_OF_MEMORY;
        StrCopyW(m_pszName, length + 1, text);
        return 0;
    }
};

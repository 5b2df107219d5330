// The audio module interface: the world loads it on its window and unloads it at shut-down, and
// callers create and destroy their sounds through it.
//
// The base is all inline, so the world links without any audio implementation.
#pragma once

#include <cstdint>

#include "core/Log.h"
#include "core/PointerList.h"
#include "core/Result.h"
#include "core/WorldData.h"
#include "core/WorldObject.h"
#include "engine/audio/Sound.h"
#include "platform/win32/WinTypes.h"

inline constexpr bool LOG_AUDIO = false;

class CAudioEngine : public CWorldObject {
public:
    explicit CAudioEngine(WorldData* worldData) : CWorldObject(worldData) {}
    ~CAudioEngine() override = default;
    CAudioEngine(const CAudioEngine&) = delete;
    CAudioEngine& operator=(const CAudioEngine&) = delete;

    virtual RESULT Load(HWND) { return 0; }
    // Releases and deletes every sound still in the list.
    virtual RESULT Unload()
    {
        if (m_listSounds.GetFirst() != 0 && m_pWorldData)
            Log(m_pWorldData->m_szLogPath, LOG_AUDIO, u"# C3DEngine::m_plistObjects detected memory leaks !\n");
        for (uintptr_t key = m_listSounds.GetFirst(); key != 0; key = m_listSounds.RemoveCurrent()) {
            CSound* sound = reinterpret_cast<CSound*>(key);
            sound->Release();
            delete sound;
        }
        return 0;
    }
    // A new empty sound in the list, or null.
    virtual CSound* CreateSound(uint32_t flags, uint32_t options) = 0;
    // Drops one reference; the last one releases and deletes the sound.
    virtual RESULT DestroySound(CSound* sound) = 0;

    CCountedList m_listSounds; // key: the CSound pointer; node byte: its RESOURCE_SHARED bit
};

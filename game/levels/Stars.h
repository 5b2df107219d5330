// What every level's collectible stars share: the quad the current star is drawn with (the
// lower-left quarter of the stars' picture), the star size with the pick radius derived from it,
// and the star sound. The stars themselves belong to each level.
#pragma once

#include <cstdint>

#include "core/Result.h"
#include "core/Stream.h"
#include "core/WorldModule.h"

class C3DObject;
class IHudWorld;

class CStars : public CWorldModule {
public:
    explicit CStars(WorldData* worldData, IHudWorld* world = nullptr) : CWorldModule(worldData), m_pWorld(world) {}
    ~CStars() override;
    CStars(const CStars&) = delete;
    CStars& operator=(const CStars&) = delete;

    // [STARS] STARS_WIDTH gives the size and the pick radius (the half diagonal); the quad and its
    // texture STARS_TEXTURE_FILE_NAME: ERR_FAILED when either cannot be made.
    RESULT Load() override;
    RESULT Unload() override;
    // The body of the stars' file: one 32-bit word whose low 16 bits are the sound.
    RESULT LoadFromRaw(CStream* stream);
    // Registers the sound; at every level entry, beside the hint's, so that a star sound no other
    // user shares is loaded too.
    void LoadSound();
    // With an audio module, a sound and a sound volume: the sound-table entry plays.
    void PlaySound();

    C3DObject* m_pStarObject = nullptr;
    float m_fHalfWidth = 0.0f;
    float m_fPickRadius = 0.0f;
    uint16_t m_nSound = 0xFFFF;

private:
    IHudWorld* m_pWorld;
};

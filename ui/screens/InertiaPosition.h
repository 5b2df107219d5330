// Drag inertia: while the pointer moves, the last moves are kept with their timing; on release a
// velocity is derived from them, which then decays frame by frame. The world scrolls the credits
// and legal texts with it.
#pragma once

#include <cstdint>
#include <memory>

#include "core/HighResTimer.h"
#include "core/MathHelper.h"
#include "core/Result.h"
#include "core/WorldModule.h"

class CInertiaPosition : public CWorldModule {
public:
    struct Sample {
        uint64_t elapsed; // microseconds since the previous press or move
        float dx, dy;
    };
    static constexpr int kSlots = 4;

    explicit CInertiaPosition(WorldData* worldData) : CWorldModule(worldData) {}

    // Reads [DRAGGING_INERTIA] and makes the stopwatch; always 0.
    RESULT Load() override;
    RESULT Unload() override;

    // The pointer operations return ERR_FAILED, which callers ignore. Without a stopwatch they
    // leave the velocity at 0 and record nothing.
    RESULT OnMouseDown(float x, float y);
    RESULT OnMouseMove(float x, float y);
    RESULT OnMouseUp(float x, float y);
    // This frame's move, then the velocity decays once (whatever the time factor).
    CVector3 GetMove();
    void Stop() { m_vVelocity = CVector2(0.0f, 0.0f); }

    std::unique_ptr<CHighResTimer> m_pTimer;
    CVector2 m_vVelocity{0.0f, 0.0f}; // per 1/30 s
    Sample m_aSamples[kSlots] = {};
    // Moves since the press; stays at 255 once there, so that a long drag still coasts.
    uint8_t m_nSamples = 0;
    float m_fTestRef = 0.0f; // the mean move must be longer than this for inertia
    float m_fDecay = 0.0f;
    float m_fSpeedFactor = 0.0f;
    CVector2 m_vLast{0.0f, 0.0f};

private:
    void Record(uint32_t slot, float x, float y);
};

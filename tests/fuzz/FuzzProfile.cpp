// Takes each input as a profile file of a small construction and reads it twice: as the summary
// Load reads, then with the whole world state as a continued game does. Whatever it holds, a
// read that succeeds leaves only sound times and world fields.
#include <cmath>

#include "core/Stream.h"
#include "game/world/HiddenObjectsWorld.h"

namespace {

constexpr uint32_t kLevels = 3;

CHiddenObjectsWorld& World()
{
    static CHiddenObjectsWorld* world = [] {
        auto* w = new CHiddenObjectsWorld();
        w->m_nLevelCount = kLevels;
        w->m_nTooltipCount = 2;
        w->m_GameData.m_nElementCount = 40;
        w->m_GameData.m_nParamCount = 5;
        w->m_GameData.m_nStringsCount = 20;
        for (auto& mode : w->m_GameData.m_aProfiles)
            for (ProgressRecord& record : mode)
                record.m_pLevelTimes = new PlayTime[kLevels];
        return w;
    }();
    return *world;
}

void Check(CHiddenObjectsWorld& world, const ProgressRecord& record)
{
    if (!IsPlayTimeValid(record.m_Total) || !IsPlayTimeValid(record.m_Best))
        __builtin_trap();
    for (uint32_t i = 0; i < kLevels; ++i)
        if (!IsPlayTimeValid(record.m_pLevelTimes[i]))
            __builtin_trap();
    if (world.m_nCurrentLevel < -1 || world.m_nCurrentLevel >= static_cast<int32_t>(kLevels) ||
        !std::isfinite(world.m_vCameraPos.x) || !(world.m_fZoom == -1.0f || world.m_fZoom > 0.0f))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CHiddenObjectsWorld& world = World();
    ProgressRecord& record = *world.GetProfileRecord(MODE_NORMAL, 0);
    for (const bool fullState : {false, true}) {
        ResetProgressRecord(&record, kLevels);
        world.m_nCurrentLevel = -1;
        world.m_fZoom = -1.0f;
        world.m_vCameraPos = CVector3(0.0f, 0.0f, 0.0f);
        CMemoryStream stream(STREAM_READ, data, size);
        stream.Open();
        if (world.LoadProfile(&stream, &record, fullState, fullState) >= 0)
            Check(world, record);
    }
    return 0;
}

// Reads each input as a level file's body (the layered definition and the common part) followed
// by the level's two profile records, then plays what was read: the reference check, the entry
// with its scene actions, a star and an arrow click, the ambient sounds, the leave, and the
// records written back. The first byte gives the meshes' group count.
#include <cstddef>
#include <cstdint>

#include "core/Random.h"
#include "game/levels/Level.h"
#include "game/world/HiddenObjectsWorld.h"
#include "tests/fuzz/FuzzScreenWorld.h"

namespace {

class FuzzLevelKind : public CLevel {
public:
    FuzzLevelKind(WorldData* worldData) : CLevel(worldData, 0) { m_nType = SCREEN_LEVEL_HIDDEN_OBJECTS; }
    RESULT CreateViews() override { return CreateViewsOf<CLevelView>(); }
    bool IsArrowsPhase() override { return m_nPhase == PHASE_ARROWS; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static FuzzScreenWorld screens;
    static CHiddenObjectsWorld* world = [] {
        auto* made = new CHiddenObjectsWorld();
        screens.Data()->m_pGameData->m_pGameWorld = made;
        made->m_fZoom = 1.0f;
        return made;
    }();
    // The same draws for every input, so that a crash replays.
    SeedRandom(screens.Data(), 5489);
    FuzzLevelKind level(screens.Data());
    CLevel* levels[1] = {&level};
    world->m_ppLevels = levels;
    world->m_nLevelCount = 1;
    if (level.Load() >= 0) {
        const uint32_t groups = data[0] & 15u;
        FuzzScreenWorld::GiveGroups(level.m_pDisplayObject, groups);
        FuzzScreenWorld::GiveGroups(level.m_pCollisionObject, groups);
        CMemoryStream stream(STREAM_READ, data + 1, size - 1);
        if (level.LoadFromRaw(&stream) >= 0) {
            level.CheckReferences();
            level.LoadState(&stream, 63);
            level.LoadCurrent(&stream, 63);
            level.StartPhase(PHASE_ENTER);
            level.UpdateAmbientSounds();
            level.OnClick(50.0f, 50.0f);
            level.m_nPhase = PHASE_ARROWS;
            level.OnClick(50.0f, 50.0f);
            level.UpdateStarFade();
            level.RenderArrows();
            level.GetIntroText(-1);
            SinkStream sink;
            level.SaveState(&sink);
            level.SaveCurrent(&sink);
            level.OnLeaveLevel();
            level.SaveState(&sink);
        }
        level.Unload();
    }
    world->m_ppLevels = nullptr;
    world->m_nLevelCount = 0;
    world->m_nRequestedLevel = -1;
    screens.Forget();
    return 0;
}

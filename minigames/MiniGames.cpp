/*
 * Binds each of three screen level types to a small maker function, so the world can create a
 * mini-game level without knowing its class.
 */
#include "minigames/MiniGames.h"

#include <new>

#include "game/world/HiddenObjectsWorld.h"
#include "minigames/ClickScoreLevel.h"
#include "minigames/SlidingBlockLevel.h"
#include "minigames/TilePuzzleLevel.h"

namespace {

template <class Level> CLevel* MakeLevel(WorldData* worldData, int32_t index)
{
    // A failed allocation of the object gives null instead of an exception.
    return new (std::nothrow) Level(worldData, index);
}

} // namespace

void RegisterMiniGames(CHiddenObjectsWorld& world)
{
    world.SetLevelFactory(SCREEN_LEVEL_TILE_PUZZLE, &MakeLevel<CTilePuzzleLevel>);
    world.SetLevelFactory(SCREEN_LEVEL_CLICK_SCORE, &MakeLevel<CClickScoreLevel>);
    world.SetLevelFactory(SCREEN_LEVEL_SLIDING_BLOCK, &MakeLevel<CSlidingBlockLevel>);
}

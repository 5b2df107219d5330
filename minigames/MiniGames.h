// The mini-game kinds stand above the game world, which knows its own hidden-object levels alone:
// every world that plays a construction registers them here, so the kinds a construction names
// are made the same way in the program, the demo builder and the tests.
#pragma once

class CHiddenObjectsWorld;

void RegisterMiniGames(CHiddenObjectsWorld& world);

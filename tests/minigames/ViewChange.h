// A mini-game taken to another of its views as the world takes it when the view in play asks for
// one, which keeps the level open: no Open, a phase start; and what its board mesh drew there.
#pragma once

#include "engine/render/3DTexture.h"
#include "game/levels/Level.h"
#include "game/world/HiddenObjectsWorld.h"
#include "tests/support/RecordingEngine.h"

// The view finished and left as its Move asks, then the view it asked for entered: that view, or
// -1 when it asked for none.
inline int32_t GoOnToNextView(CLevel& level, CHiddenObjectsWorld& world)
{
    level.Solve();
    level.Move();
    const int32_t next = world.m_nRequestedView;
    world.m_nRequestedView = world.m_nRequestedLevel = -1;
    if (next < 0)
        return -1;
    level.m_nCurrentView = next;
    level.StartPhase(PHASE_ENTER);
    return next;
}

struct BoardDraws {
    int draws = 0;
    int pictured = 0; // with a texture that holds a picture
};

// One frame drawn: what the mesh drew in it.
inline BoardDraws DrawFrame(CLevel& level, CRecordingEngine& engine, const C3DObject* mesh)
{
    engine.m_draws.clear();
    level.Render();
    BoardDraws counted;
    for (const RecordedDraw& draw : engine.m_draws)
        if (draw.object == mesh) {
            ++counted.draws;
            counted.pictured += draw.textures[0] && draw.textures[0]->m_wWidth != 0 ? 1 : 0;
        }
    return counted;
}

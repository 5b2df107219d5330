// The demo's study (level 0) in play on a loaded demo world, held still for one frame that shows
// every part of play at once: a new story game entered straight into the study, its toolbar laid
// out with its names, the key half-way through its fade, the hint's sprite over the ring, tooltip 0
// part-way through its slide and the star armed at entry, faded in; and that frame's draws in the order play
// draws them. For the display tests and the frame benchmark, which must draw the same frame.
#pragma once

#include <cstdint>

#include "core/GameData.h"
#include "game/levels/HiddenObjectsLevel.h"
#include "game/levels/Hint.h"
#include "game/levels/OverlayFade.h"
#include "game/levels/ScreenLayeredTooltip.h"
#include "game/levels/Toolbar.h"
#include "game/world/HiddenObjectsWorld.h"

namespace study {

// The study's elements the frame uses.
inline constexpr uint32_t KEY = 1;
inline constexpr uint32_t RING = 5;

inline CHiddenObjectsLevel* Level(CHiddenObjectsWorld& world)
{
    return world.m_ppLevels && world.m_nLevelCount > 0 ? static_cast<CHiddenObjectsLevel*>(world.m_ppLevels[0])
                                                       : nullptr;
}

// A scene point where the screen shows it.
inline CVector3 OnScreen(CHiddenObjectsWorld& world, const CVector3& scene)
{
    CVector3 out;
    world.m_pWorldData->m_pMathHelper->Vec3TransformCoord(&out, &scene, &world.m_GameData.m_mtxScene);
    return out;
}

// False when the world cannot play the study as the frame needs it.
inline bool Arrange(CHiddenObjectsWorld& world)
{
    if (world.NewGame(MODE_NORMAL) < 0 || !Level(world) || !world.m_pToolbar || !world.m_pHint || !world.m_ppTooltips ||
        world.m_nTooltipCount == 0)
        return false;
    world.EnterLevel(0);
    CHiddenObjectsLevel& level = *Level(world);
    if (world.m_nCurrentLevel != 0 || level.m_nElements <= RING || level.m_nCurrentStar >= level.m_nStarCount)
        return false;
    // The camera as play sets it each frame.
    world.m_nState = STATE_PLAY;
    world.UpdateView();
    world.m_pWorldData->m_dTimeFactor = 1.0;
    const CLevelStar& star = level.m_pStarList[level.m_nCurrentStar];
    for (int frame = 0; frame < 100000 && !(star.m_dwFlags & ELEMENT_SHOWN); ++frame)
        level.UpdateStarFade();
    // The names slide into their places.
    for (int frame = 0; frame < 120; ++frame)
        world.m_pToolbar->Update();
    CScreenElement& key = level.m_pElements[KEY];
    key.m_dwFlags |= ELEMENT_FOUND | ELEMENT_FADE_OUT;
    key.m_fAlpha = 0.5f;
    const CScreenElement& ring = level.m_pElements[RING];
    world.m_pHint->StartEffect(OnScreen(world, ring.m_vCenter));
    for (int frame = 0; frame < 600 && world.m_pHint->m_nEffectState == HINT_EFFECT_FADE_IN; ++frame)
        world.m_pHint->UpdateEffect();
    world.OpenTooltip(0);
    CScreenLayeredTooltip& tooltip = *world.m_ppTooltips[0];
    for (int frame = 0; frame < 4; ++frame)
        tooltip.Move();
    return (star.m_dwFlags & ELEMENT_SHOWN) && tooltip.m_nFadeState == FADE_IN &&
           world.m_pHint->m_nEffectState != HINT_EFFECT_OFF;
}

// What play draws of the arranged frame in a story game, between the renderer's BeginRender and
// EndRender: the scene and the star, the hint's sprite, the bars with their names and buttons, the
// hint's timer and the tooltips.
inline void Draw(CHiddenObjectsWorld& world)
{
    CHiddenObjectsLevel& level = *Level(world);
    level.Render();
    level.RenderStar();
    world.m_pHint->RenderEffect();
    world.m_pToolbar->RenderBar();
    world.m_pToolbar->RenderItems();
    world.m_pToolbar->RenderMenubar();
    world.m_pHint->RenderTimer(0.0f);
    world.RenderTooltips();
}

} // namespace study

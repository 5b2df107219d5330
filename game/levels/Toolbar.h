// Stand-in of the toolbar and menubar until they are built: a bar that lists nothing, has no
// buttons, keeps nothing in a profile, has no texts to measure and draws nothing.
#pragma once

#include <cstdint>

#include "core/Result.h"
#include "core/Stream.h"
#include "core/WorldModule.h"

class CToolbar : public CWorldModule {
public:
    explicit CToolbar(WorldData* worldData) : CWorldModule(worldData) {}

    // Nothing to build: ERR_FAILED.
    RESULT Load() override;
    // The toolbar's part of a profile: ERR_FAILED, there is none yet.
    RESULT SaveState(CStream* stream);
    RESULT LoadState(CStream* stream, int32_t version);
    // The bar with its items, and the menubar with its buttons.
    void RenderBar();
    void RenderItems();
    void RenderMenubar();
    // The zoom button shown or the locked one, as the level's view allows.
    void UpdateMenubarButtons();
    // The items' names measured again, after the language changed.
    void MeasureAll();
    // A click on a menubar button: ERR_FAILED, there is none.
    RESULT OnClick();
    // 0 when the pointer is on the menubar (left) or the bar (bottom), ERR_FAILED in the scene.
    RESULT HitTest();

    float m_fBarHeight = 0.0f;
    float m_fMenubarWidth = 0.0f;
    int32_t m_nItemCount = 0;
};

// Stand-in of the toolbar and menubar until they are built: a bar that lists nothing, has no
// buttons, keeps nothing in a profile, has no texts to measure and draws nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/Result.h"
#include "core/Stream.h"
#include "core/WorldModule.h"

// An item of the bar: a name and how many objects carry it.
struct CToolbarItem {
    int32_t m_nCount = 1;
    int32_t m_nStringId = -1;
};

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

    // The names of a phase (stand-in: kept in order, the first m_nMaxVisible shown, a name that
    // leaves goes at once).
    void AddItem(int32_t stringId, bool animate);
    // True when the list is empty afterwards.
    bool RemoveItem(int32_t stringId, bool animate);
    void Clear();
    bool IsItemShown(int32_t stringId) const;
    void HighlightItem(int32_t stringId);
    void RefreshTexts();
    // One button's picture, and a string of the whole table centred in the bar (the tutorial).
    void RenderButton(int32_t button, float x, float y);
    void RenderString(int32_t index);

    // The bar's layout width and its items' speeds (stand-in: read by nothing).
    float m_fTextWidthMaxX = 0.0f;
    float m_fFadeInSpeed = 0.0f;
    float m_fHighlightSpeed = 0.0f;
    float m_fFadeOutSpeed = 0.0f;
    float m_fSpeedFactor = 1.0f;
    std::vector<std::unique_ptr<CToolbarItem>> m_listItems; // display order
    int32_t m_nMaxVisible = 0;
    uint8_t m_bCentre = 0;
    int32_t m_nVisibleItems = 0;
    float m_fBarHeight = 0.0f;
    float m_fMenubarWidth = 0.0f;
    int32_t m_nItemCount = 0;
};

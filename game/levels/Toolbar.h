// The two fixed bands of the play screen: the toolbar along the bottom, listing by name the
// objects still to find in the phase (one item per name, with a count for several), and the
// menubar along the left edge with its menu, zoom and tutorial buttons. Items fade in, shrink
// when their count prefix goes, highlight and fade out; both bands swallow the clicks on them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/MathHelper.h"
#include "core/Result.h"
#include "core/Stream.h"
#include "core/WorldModule.h"

class C3DContainer;
class C3DObject;
class C3DTextContainer;
class IHudWorld;

// Item states.
inline constexpr int32_t TOOLBAR_ITEM_FADE_IN = 0;
inline constexpr int32_t TOOLBAR_ITEM_SHOWN = 1;
inline constexpr int32_t TOOLBAR_ITEM_LEAVING = 2; // highlight before the fade out
inline constexpr int32_t TOOLBAR_ITEM_FADE_OUT = 3;
inline constexpr int32_t TOOLBAR_ITEM_HIGHLIGHT = 4;

// The menubar's buttons, which are also their container ids; the two zoom pictures share a place.
inline constexpr uint32_t MENUBAR_BUTTON_MENU = 0;
inline constexpr uint32_t MENUBAR_BUTTON_ZOOM = 1;
inline constexpr uint32_t MENUBAR_BUTTON_ZOOM_LOCKED = 2;
inline constexpr uint32_t MENUBAR_BUTTON_TUTORIAL = 3;
inline constexpr int32_t MENUBAR_BUTTONS = 4;
// The other containers' ids stay clear of the buttons', so that a pick of them is no button.
inline constexpr uint32_t MENUBAR_ROOT_ID = 0x100;
inline constexpr uint32_t MENUBAR_QUAD_ID = 0x101;
inline constexpr uint32_t TOOLBAR_ROOT_ID = 0x102;
inline constexpr uint32_t TOOLBAR_QUAD_ID = 0x103;

// Profile part: item count, visible count, centring, speed factor; then per item its id, count,
// state, value, offset and slide.
inline constexpr uint64_t TOOLBAR_STATE_HEAD_BYTES = 13;
inline constexpr uint64_t TOOLBAR_STATE_ITEM_BYTES = 24;

struct CToolbarItem {
    int32_t m_nCount = 1;
    uint8_t m_bVisible = 0;
    int32_t m_nStringId = -1;
    CVector3 m_vExtent{0.0f, 0.0f, 0.0f};
    int32_t m_nItemState = TOOLBAR_ITEM_FADE_IN;
    float m_fValue = 0.0f;
    float m_fOffsetX = 0.0f;
    float m_fSlide = 0.0f;
    C3DTextContainer* m_pNormalText = nullptr;
    C3DTextContainer* m_pFadeText = nullptr;
};

class CToolbar : public CWorldModule {
public:
    explicit CToolbar(WorldData* worldData, IHudWorld* world = nullptr) : CWorldModule(worldData), m_pWorld(world) {}
    ~CToolbar() override;
    CToolbar(const CToolbar&) = delete;
    CToolbar& operator=(const CToolbar&) = delete;

    // The settings, the three meshes with their pictures and the containers; ERR_FAILED when a
    // picture is missing or a band's picture name carries no "WidthxHeight".
    RESULT Load() override;
    // Everything Load made, and every item.
    RESULT Unload() override;
    // Item animation and layout, once a frame.
    void Update() override;

    void AddItem(int32_t stringId, bool animate);
    // True only when the last item went at once and the list is empty.
    bool RemoveItem(int32_t stringId, bool animate);
    void Clear();
    bool IsItemShown(int32_t stringId) const;
    // False once every item left is on its way out (or none is left).
    bool HasNamesToFind() const;
    void HighlightItem(int32_t stringId);
    // Both texts of every item set from its count and string; every item measured again.
    void RefreshTexts();
    void MeasureAll();

    // 0 when the pointer is on the menubar (left) or the bar (bottom), ERR_FAILED in the scene.
    RESULT HitTest();
    // A menubar button under both the press and the pointer: its action, 0. ERR_FAILED otherwise.
    RESULT OnClick();
    // The zoom button shown or the locked one, as the world allows.
    void UpdateMenubarButtons();

    void RenderBar();
    void RenderMenubar();
    void RenderItems();
    // One button's picture centred at a place (the tutorial's pages).
    void RenderButton(int32_t button, float x, float y);
    // A string of the whole table centred in the bar.
    void RenderString(int32_t index);

    RESULT SaveState(CStream* stream);
    RESULT LoadState(CStream* stream, int32_t version);

    // The text an item shows: its string, after "%d x " from a count of 2.
    std::u16string ItemText(const CToolbarItem& item) const;
    // The band picture's size from a name "name.WidthxHeight.ext", read from the end; false
    // (with the log line) when it has none or a side is not above 0.
    bool BandSize(const char16_t* name, float* width, float* height) const;

    uint32_t m_dwFadeColor = 0xFFFF0000u;
    float m_fFadeInSpeed = 0.0f;
    float m_fRenderSpeed = 0.0f;
    float m_fHighlightSpeed = 0.0f;
    float m_fFadeOutSpeed = 0.0f;
    float m_fSpeedFactor = 1.0f;
    C3DObject* m_pBarObject = nullptr;
    float m_fBarHeight = 0.0f;
    C3DObject* m_pMenubarObject = nullptr;
    float m_fMenubarWidth = 0.0f;
    C3DObject* m_pButtonsObject = nullptr;
    std::vector<std::unique_ptr<CToolbarItem>> m_listItems; // display order
    int32_t m_nItemCount = 0;
    float m_fTextStartX = 0.0f;
    float m_fTextSeparatorX = 0.0f;
    float m_fTextWidthMaxX = 0.0f;
    int32_t m_nMaxVisible = 0;
    uint8_t m_bCentre = 0;
    int32_t m_nVisibleItems = 0;
    C3DContainer* m_pMenubarContainer = nullptr;
    C3DContainer* m_pBarContainer = nullptr;
    C3DContainer* m_apButtons[MENUBAR_BUTTONS] = {};

private:
    RESULT LoadBand(const char16_t* section, const char16_t* key, const char16_t* def, bool bottom, C3DObject** object,
                    float* width, float* height);
    RESULT LoadButtons(float half);
    RESULT MakeContainers(const CVector3 positions[MENUBAR_BUTTONS], float half);
    CToolbarItem* FindItem(int32_t stringId) const;
    void MakeTexts(CToolbarItem& item);
    void SetItemTexts(CToolbarItem& item);
    void MeasureItem(CToolbarItem& item, bool slide);
    void DestroyItem(CToolbarItem& item);
    // The bar's text line: its y from the bottom of the screen.
    float TextLineY() const;

    IHudWorld* m_pWorld;
};

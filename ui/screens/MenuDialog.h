// Stand-in of the menu dialog until it is built: a dialog that cannot be read from its file or
// loaded, shows nothing and gives no result; its navigation and credits draw nothing and report
// nothing, and the operations that read the player's input are virtual, so that tests can script
// it; it has no click sound.
#pragma once

#include <cstdint>

#include "core/MathHelper.h"
#include "core/Result.h"
#include "core/Stream.h"
#include "core/WorldModule.h"

// The number of item templates; as a result, no result.
inline constexpr int32_t DIALOG_ITEM_COUNT = 107;

// Ids of the navigation elements.
inline constexpr int32_t NAV_CLOSE = 24;
inline constexpr int32_t NAV_NEXT = 25;
inline constexpr int32_t NAV_NEXT_WITH_CLOSE = 55; // next, where close is shown too
inline constexpr int32_t NAV_PREVIOUS = 26;
inline constexpr int32_t NAV_TIMER = 28;
inline constexpr int32_t NAV_PLATFORM = 29;             // the platform logo, a game's web page
inline constexpr int32_t NAV_COLLECTION_CENTRED = 1002; // the main web site, centred

class C3DContainer;

class CMenuDialog : public CWorldModule {
public:
    explicit CMenuDialog(WorldData* worldData) : CWorldModule(worldData) {}

    // Nothing to build: ERR_FAILED.
    RESULT Load() override;
    // Draws the dialog and handles its input, leaving m_nResult for the world.
    void Render() override;
    // Registers the click sound for the screen.
    virtual void LoadSound();
    // The body of the dialog's file: ERR_FAILED.
    virtual RESULT LoadFromRaw(CStream* stream);
    // Builds and shows a dialog of the catalogue.
    void ShowDialog(int32_t dialog);
    // The parent dialog of the current one, with the click sound when asked.
    void GoBack(bool playSound);
    virtual void PlayClickSound();

    // Navigation, once per frame in this order: hide, show, update, read, render.
    void HideNavButtons();
    void ShowNavButtons(bool previous, bool next, bool close);
    void ShowTimerButton(int32_t alpha);
    void ShowPlatformButton();
    void ShowCollectionButton(bool centred);
    void ShowSocialButtons();
    void UpdateNavButtons();
    // The element the left button was pressed and released on this frame, or 0.
    virtual int32_t GetNavInput();
    void RenderNavButtons();

    // The credits' logos: loaded (ERR_FAILED), the one clicked this frame (DIALOG_ITEM_COUNT for
    // none), drawn and released.
    RESULT LoadCredits();
    virtual int32_t UpdateCredits();
    void RenderCredits();
    void UnloadCredits();

    // The half size of a normal button, and where the navigation buttons stand.
    float m_fNormalHalf = 0.0f;
    CVector3 m_vNavClose{0.0f, 0.0f, 0.0f};
    CVector3 m_vNavNextEx{0.0f, 0.0f, 0.0f};
    CVector3 m_vNavNext{0.0f, 0.0f, 0.0f};
    CVector3 m_vNavPrev{0.0f, 0.0f, 0.0f};
    int32_t m_nDialog = 0;                      // the dialog shown
    C3DContainer* m_pDialogContainer = nullptr; // its rows and buttons; the stand-in builds none
    int32_t m_nResult = DIALOG_ITEM_COUNT;
};

// Stand-in of the tooltip overlay until it is built: a tooltip that cannot be read from its file,
// with the text it may hold for the in-game popup and the state of its slide, which never moves;
// it has no entries to click, trigger or complete.
#pragma once

#include <cstdint>

#include "core/Result.h"
#include "core/Stream.h"
#include "game/levels/OverlayFade.h"
#include "ui/screens/ScreenLayered.h"

class CScreenLayeredTooltip : public CScreenLayered {
public:
    CScreenLayeredTooltip(WorldData* worldData, int32_t index) : CScreenLayered(worldData, index)
    {
        m_nType = SCREEN_LAYERED_TOOLTIP;
    }

    // The tooltip's file: ERR_FAILED, no tooltip can be read yet.
    RESULT LoadFromRaw(CStream* stream) override;
    // Whether the file's triggers name existing elements once every screen exists (stand-in: 0).
    virtual RESULT CheckReferences() { return 0; }
    // The profile records: ERR_FAILED, a tooltip that was never read has none.
    RESULT SaveState(CStream* stream) override;
    RESULT SaveCurrent(CStream* stream) override;
    RESULT LoadState(CStream* stream, int32_t version) override;
    RESULT LoadCurrent(CStream* stream, int32_t version) override;
    // Puts found elements of a type back; false: nothing was found.
    bool RestoreFound(int32_t type, int32_t exceptIndex) override;
    // A level is entered: its sounds are registered and its flags kept for a restore.
    void OnEnter() override;
    void SnapshotFlags() override;
    // One frame of the slide: 3 while it slides, else 0.
    int32_t Move();
    // At once out of sight, at a level's entry.
    void Hide();
    // A click on an entry toggles the panel: 0; ERR_FAILED for a miss.
    RESULT OnClick(float x, float y) override;
    // An object found in a level: true when an entry waited for it.
    virtual bool Trigger(int32_t key, int32_t key2);
    // Completes the tooltip once every entry is found: true when it did.
    virtual bool CheckDone();
    // The display mesh as it stands, for the tutorial (stand-in: nothing).
    void RenderContainer() {}
    void PlayClickSound();

    uint8_t m_bClosed = 0; // closed by the level: not drawn, not clickable
    uint8_t m_bCompleted = 0;
    int32_t m_nFadeState = FADE_HIDDEN;
    int32_t m_nPendingText = -1; // waiting for the in-game popup
};

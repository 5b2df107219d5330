// Stand-in of the tooltip overlay until it is built: a tooltip that cannot be read from its file,
// with the text it may hold for the in-game popup and the state of its slide, which never moves;
// it has no entries to click, trigger or complete.
#pragma once

#include <cstdint>

#include "core/Result.h"
#include "core/Stream.h"
#include "core/WorldModule.h"
#include "game/levels/OverlayFade.h"

class CScreenLayeredTooltip : public CWorldModule {
public:
    CScreenLayeredTooltip(WorldData* worldData, int32_t index) : CWorldModule(worldData), m_nIndex(index) {}

    // The tooltip's file: ERR_FAILED, no tooltip can be read yet.
    virtual RESULT LoadFromRaw(CStream* stream);
    // The profile records: ERR_FAILED, a tooltip that was never read has none.
    virtual RESULT SaveState(CStream* stream);
    virtual RESULT SaveCurrent(CStream* stream);
    virtual RESULT LoadState(CStream* stream, int32_t version);
    virtual RESULT LoadCurrent(CStream* stream, int32_t version);
    // Puts found elements of a type back; false: nothing was found.
    virtual bool RestoreFound(int32_t type, int32_t exceptIndex);
    // A level is entered: its sounds are registered and its flags kept for a restore.
    virtual void OnEnter();
    virtual void SnapshotFlags();
    // One frame of the slide: 3 while it slides, else 0.
    int32_t Move();
    // At once out of sight, at a level's entry.
    void Hide();
    // A click on an entry toggles the panel: 0; ERR_FAILED for a miss.
    virtual RESULT OnClick(float x, float y);
    // An object found in a level: true when an entry waited for it.
    virtual bool Trigger(int32_t key, int32_t key2);
    // Completes the tooltip once every entry is found: true when it did.
    virtual bool CheckDone();
    void PlayClickSound();

    int32_t m_nIndex; // the number in the tooltip's file names
    uint8_t m_bSaveState = 1;
    uint8_t m_bClosed = 0; // closed by the level: not drawn, not clickable
    uint8_t m_bCompleted = 0;
    int32_t m_nFadeState = FADE_HIDDEN;
    int32_t m_nPendingText = -1; // waiting for the in-game popup
};

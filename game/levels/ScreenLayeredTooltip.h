// A tooltip: a panel that slides in from the left edge and lists objects to collect. Each object
// found in a level lights its entry and queues its text; when every entry is lit, the tooltip runs
// its completion (text, scene actions, sound). Scene actions and clicks open and close it.
#pragma once

#include <cstdint>
#include <memory>

#include "core/Result.h"
#include "core/Stream.h"
#include "game/levels/OverlayFade.h"
#include "ui/screens/ScreenLayered.h"

class CHiddenObjectsWorld;
class CSceneAction;

// One entry to collect: 16 bytes in the file.
struct CTooltipTrigger {
    int32_t m_nElement; // element of the tooltip, -1 for an empty trigger
    int32_t m_nKey;     // level index
    int32_t m_nKey2;    // element index in that level
    int32_t m_nText;    // -1 none
};

// The scene actions a completion runs, in their file order.
enum TooltipAction { TOOLTIP_SET_VIEW, TOOLTIP_SHOW, TOOLTIP_HIDE, TOOLTIP_DISABLE, TOOLTIP_ENABLE, TOOLTIP_ACTIONS };

class CScreenLayeredTooltip : public CScreenLayered {
public:
    CScreenLayeredTooltip(WorldData* worldData, int32_t index);
    ~CScreenLayeredTooltip() override;

    // The layered load, then both meshes scaled to the real size.
    RESULT Load() override;
    // Frees the triggers and the actions, then the meshes.
    RESULT Unload() override;
    // A closed tooltip refuses; else the first active, not found element hit toggles the panel:
    // 0, or ERR_FAILED for a miss.
    RESULT OnClick(float x, float y) override;
    // The layered state, then completed, closed, slide progress, fade state and final text, taken
    // only when all five are read; a state no slide knows reads as hidden.
    RESULT SaveState(CStream* stream) override;
    RESULT LoadState(CStream* stream, int32_t version) override;
    // The definition, the tooltip's part, then its display and collision meshes.
    RESULT LoadFromRaw(CStream* stream) override;
    // A level is entered: the sounds are registered (the click sound unless closed).
    void OnEnter() override;
    // Every element but the excepted one takes its snapshot flags back, whatever its type.
    bool RestoreFound(int32_t type, int32_t exceptIndex) override;

    // An object found in a level: its entry lights (SHOWN inverted, FOUND set) and its text
    // waits; a tooltip neither closed nor shown slides in. false: no entry waited for it.
    virtual bool Trigger(int32_t key, int32_t key2);
    // Once every entry is found: the final text, the actions, the done sound; true when it ran.
    virtual bool CheckDone();
    // One frame of the slide: 3 while it slides, else 0.
    int32_t Move();
    // Draws the shown elements, unless closed; the whole mesh for the tutorial page.
    void Render() override;
    void RenderContainer();
    // At once out of sight, at a level's entry.
    void Hide();
    void PlayClickSound();
    // 0 when every trigger names an element of the tooltip and one of an existing level, and
    // every action a screen, element or view that exists; else ERR_FAILED, logged, with the
    // construction's error set.
    virtual RESULT CheckReferences();

    uint8_t m_bClosed = 0;    // closed by the level: not drawn, not clickable
    uint8_t m_bCompleted = 0; // every entry found and the completion run
    int32_t m_nFadeState = FADE_HIDDEN;
    float m_fSlideX = 0.0f; // reference units
    std::unique_ptr<CTooltipTrigger[]> m_pTriggers;
    int32_t m_nTriggerCount = 0;
    int32_t m_nPendingText = -1; // waiting for the in-game popup
    int32_t m_nFinalText = 0;
    std::unique_ptr<CSceneAction> m_apActions[TOOLTIP_ACTIONS];
    uint16_t m_nDoneSound = 0;
    uint16_t m_nClickSound = 0;

private:
    CHiddenObjectsWorld* World() const;
    // The real size over the 1024 x 768 layout, the larger of the two ratios.
    float Scale() const;
    void PlaySound(uint16_t sound) const;
};

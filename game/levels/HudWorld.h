// What the toolbar, the hint and the stars ask of the game world, which stands above them: the
// menubar's actions and the sound table. The world implements it and hands itself to each when
// it makes them.
#pragma once

#include <cstdint>

class CSound;

class IHudWorld {
public:
    virtual ~IHudWorld() = default;

    // The menubar's buttons: back to the main menu, the zoom toggle, the tutorial of the level.
    virtual void BackToMenu() = 0;
    virtual void ToggleZoom() = 0;
    virtual void ShowTutorial(bool force) = 0;
    // The zoom button shows its locked picture.
    virtual bool IsZoomLocked() = 0;
    // An entry of the sound table registered for the screen shown, and its sound (null outside the
    // table or without an audio module).
    virtual void AddAudio(uint32_t index, bool loop) = 0;
    virtual CSound* GetTableSound(int32_t index) = 0;
};

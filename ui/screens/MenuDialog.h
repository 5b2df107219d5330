// Stand-in of the menu dialog until it is built: a dialog that cannot be read from its file or
// loaded, shows nothing and has no click sound.
#pragma once

#include <cstdint>

#include "core/Result.h"
#include "core/Stream.h"
#include "core/WorldModule.h"

class CMenuDialog : public CWorldModule {
public:
    explicit CMenuDialog(WorldData* worldData) : CWorldModule(worldData) {}

    // Nothing to build: ERR_FAILED.
    RESULT Load() override;
    // The body of the dialog's file: ERR_FAILED.
    virtual RESULT LoadFromRaw(CStream* stream);
    // Builds and shows a dialog of the catalogue.
    void ShowDialog(int32_t dialog);
    // The parent dialog of the current one, with the click sound when asked.
    void GoBack(bool playSound);
    virtual void PlayClickSound();
};

// Pins level elements to the screen, drawn and hit with the fixed screen matrix from then on:
// entries {element, level}.
#pragma once

#include "game/levels/SceneAction.h"

class CSceneActionPin : public CSceneActionPairs {
public:
    using CSceneActionPairs::CSceneActionPairs;
    RESULT Execute(int32_t param) override;
    int32_t FindBadReference(const CHiddenObjectsWorld& world) const override;
};

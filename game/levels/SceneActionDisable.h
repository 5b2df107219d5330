// Takes elements out of play: a tooltip's entry counts as not found, a hidden-object level's
// element becomes inactive and not found.
#pragma once

#include "game/levels/SceneAction.h"

class CSceneActionDisable : public CSceneActionElements {
public:
    using CSceneActionElements::CSceneActionElements;
    RESULT Execute(int32_t param) override;
};

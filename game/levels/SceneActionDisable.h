// Takes elements out of play: a tooltip's entry counts as not found, a hidden-object level's
// element becomes inactive and not found.
#pragma once

#include "game/levels/SceneAction.h"

class CSceneActionDisable : public CSceneActionPairs {
public:
    using CSceneActionPairs::CSceneActionPairs;
    RESULT Execute(int32_t param) override;
};

// Sets the current view of levels of any kind: entries {view, level}.
#pragma once

#include "game/levels/SceneAction.h"

class CSceneActionSetView : public CSceneActionPairs {
public:
    using CSceneActionPairs::CSceneActionPairs;
    RESULT Execute(int32_t param) override;
    int32_t FindBadReference(const CHiddenObjectsWorld& world) const override;
};

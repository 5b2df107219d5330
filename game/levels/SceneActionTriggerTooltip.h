// Reports a level's element to tooltips, keyed by the level it runs for: entries {element,
// tooltip}. It cannot run without a level (-1: ERR_FAILED, nothing changes).
#pragma once

#include "game/levels/SceneAction.h"

class CSceneActionTriggerTooltip : public CSceneActionPairs {
public:
    using CSceneActionPairs::CSceneActionPairs;
    RESULT Execute(int32_t param) override;
    int32_t FindBadReference(const CHiddenObjectsWorld& world) const override;
};

// Makes level elements links, whose click follows the view's link: entries {element, level}.
#pragma once

#include "game/levels/SceneAction.h"

class CSceneActionLink : public CSceneActionPairs {
public:
    using CSceneActionPairs::CSceneActionPairs;
    RESULT Execute(int32_t param) override;
    int32_t FindBadReference(const CHiddenObjectsWorld& world) const override;
};

// Makes elements findable again: a tooltip's entry counts as found, a hidden-object level's
// element becomes active and not found.
#pragma once

#include "game/levels/SceneAction.h"

class CSceneActionEnable : public CSceneActionElements {
public:
    using CSceneActionElements::CSceneActionElements;
    RESULT Execute(int32_t param) override;
};

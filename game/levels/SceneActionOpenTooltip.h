// Slides tooltips in: one tooltip index per entry.
#pragma once

#include "game/levels/SceneAction.h"

class CSceneActionOpenTooltip : public CSceneActionBytes {
public:
    using CSceneActionBytes::CSceneActionBytes;
    RESULT Execute(int32_t param) override;
};

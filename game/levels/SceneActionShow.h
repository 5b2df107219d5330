// Shows elements of a tooltip or a hidden-object level at once, ending any fade.
#pragma once

#include "game/levels/SceneAction.h"

class CSceneActionShow : public CSceneActionElements {
public:
    using CSceneActionElements::CSceneActionElements;
    RESULT Execute(int32_t param) override;
};

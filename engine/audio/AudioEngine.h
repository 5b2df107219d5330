// The audio module interface: the world loads it on its window and unloads it at shut-down.
//
// Holds the operations the world calls so far; the sound factories join it with the audio module.
#pragma once

#include "core/Result.h"
#include "core/WorldObject.h"
#include "platform/win32/WinTypes.h"

class CAudioEngine : public CWorldObject {
public:
    explicit CAudioEngine(WorldData* worldData) : CWorldObject(worldData) {}
    ~CAudioEngine() override = default;

    virtual RESULT Load(HWND hWnd) = 0;
    virtual RESULT Unload() = 0;
};

// The network module interface: the world loads it on its window and unloads it at shut-down.
//
// Holds the operations the world calls so far; the client factories join it with the network
// module.
#pragma once

#include "core/Result.h"
#include "core/WorldObject.h"
#include "platform/win32/WinTypes.h"

class CNetworkEngine : public CWorldObject {
public:
    explicit CNetworkEngine(WorldData* worldData) : CWorldObject(worldData) {}
    ~CNetworkEngine() override = default;

    virtual RESULT Load(HWND hWnd) = 0;
    virtual RESULT Unload() = 0;
};

// Interface of the world's sub-objects (the game's HUD modules among them).
#pragma once

#include "core/Result.h"
#include "core/WorldObject.h"

class CWorldModule : public CWorldObject {
public:
    explicit CWorldModule(WorldData* worldData) : CWorldObject(worldData) {}
    ~CWorldModule() override = default;

    virtual RESULT Load() { return 0; }
    virtual RESULT Unload() { return 0; }
    virtual void Update() {}
    virtual void Render() {}
};

// Root of the framework's objects: each keeps the WorldData of the world that owns it.
#pragma once

struct WorldData;

class CWorldObject {
public:
    explicit CWorldObject(WorldData* worldData) : m_pWorldData(worldData) {}
    virtual ~CWorldObject() = default;

    WorldData* m_pWorldData;
};

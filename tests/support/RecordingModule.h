// The recording renderer as a world's 3D module, so that a whole world loads and draws on it.
#pragma once

#include "core/ModuleRegistry.h"
#include "core/World.h"
#include "tests/support/RecordingEngine.h"

inline CWorldObject* CreateRecordingModule(WorldData* worldData) { return new CRecordingEngine(worldData); }

// Registers it under the default 3D row; ValidateModules(2, ...) then selects it.
inline RESULT RegisterRecordingModule(CWorld* world)
{
    ModuleEntry* entry = RegisterModule(MODULE_3D, world->m_pWorldData);
    if (!entry)
        return ERR_OUT_OF_MEMORY;
    entry->m_pDescriptor = &g_a3DModuleDescriptors[2];
    entry->m_pfnCreate = &CreateRecordingModule;
    entry->m_pfnDestroy = &DestroyModule;
    return 0;
}

// The renderer of the world that owns a WorldData: every screen object makes its meshes and
// textures through it.
#pragma once

#include "core/World.h"
#include "core/WorldData.h"

class C3DEngine;

// Null while the world has no renderer (before its Load, after its Unload).
inline C3DEngine* WorldRenderer(const WorldData* worldData)
{
    return worldData && worldData->m_pWorld ? worldData->m_pWorld->m_p3DEngine : nullptr;
}

// The entry points of the Direct3D 8 module that the shell registers. They need none of the
// Direct3D types, so the shell can name them beside the audio module's DirectSound headers.
#pragma once

#include "core/Result.h"

class CWorld;
class CWorldObject;
struct WorldData;

// A new C3DEngineDX81 on the world data; null without memory.
CWorldObject* Create3DModuleDX81(WorldData* worldData);
// Registers the 3D row "DirectX 8.1" with its factory.
RESULT Register3DModuleDX81(CWorld* world);

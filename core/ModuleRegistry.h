// The module registry: the implementations of the 3D, audio, input and network modules that this
// program has, and the selection of one of them per module type.
//
// The shell registers what exists, the settings dialog or the start-up defaults pick an id per
// type, and ValidateModules copies the matching entries into WorldData::m_aModules, from which
// the world creates and destroys its modules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/Result.h"

class CWorldObject;
struct WorldData;

// Module types: the index of the registry and of the selection.
inline constexpr int MODULE_3D = 0;
inline constexpr int MODULE_AUDIO = 1;
inline constexpr int MODULE_INPUT = 2;
inline constexpr int MODULE_NETWORK = 3;
inline constexpr int MODULE_TYPE_COUNT = 4;

// ModuleFlags: one category bit and one implementation bit.
inline constexpr uint32_t MODULE_FLAG_3D = 0x01000000;
inline constexpr uint32_t MODULE_FLAG_AUDIO = 0x02000000;
inline constexpr uint32_t MODULE_FLAG_INPUT = 0x04000000;
inline constexpr uint32_t MODULE_FLAG_NETWORK = 0x08000000;

inline constexpr uint32_t MODULE_FLAG_3D_DX81 = 0x1;
inline constexpr uint32_t MODULE_FLAG_3D_DX90 = 0x2;
inline constexpr uint32_t MODULE_FLAG_3D_DX100 = 0x4;
inline constexpr uint32_t MODULE_FLAG_3D_DXMOBILE = 0x8;
inline constexpr uint32_t MODULE_FLAG_3D_GL12 = 0x10;
inline constexpr uint32_t MODULE_FLAG_3D_GLES11 = 0x20;
inline constexpr uint32_t MODULE_FLAG_3D_QV3D = 0x40;
inline constexpr uint32_t MODULE_FLAG_3D_PSGLES = 0x80;
inline constexpr uint32_t MODULE_FLAG_3D_PSPGU = 0x100;
inline constexpr uint32_t MODULE_FLAG_3D_FLASH = 0x200;

inline constexpr uint32_t MODULE_FLAG_AUDIO_OS = 0x10000;
inline constexpr uint32_t MODULE_FLAG_AUDIO_DX81 = 0x20000;
inline constexpr uint32_t MODULE_FLAG_AUDIO_AL10 = 0x40000;
inline constexpr uint32_t MODULE_FLAG_AUDIO_FMOD4 = 0x80000;

inline constexpr uint32_t MODULE_FLAG_INPUT_OS = 0x100000;
inline constexpr uint32_t MODULE_FLAG_INPUT_DX81 = 0x200000;

inline constexpr uint32_t MODULE_FLAG_NETWORK_OS = 0x400000;

inline constexpr uint32_t MODULE_VERSION = 0x10000;

struct ModuleDescriptor {
    uint32_t m_dwId; // only the low 16 bits are compared
    const char16_t* m_szShortName;
    const char16_t* m_szLongName;
    uint32_t m_dwVersion;
    uint32_t m_dwFlags;
};

using ModuleCreateFunc = CWorldObject* (*)(WorldData* worldData);
using ModuleDestroyFunc = void (*)(CWorldObject* module);

struct ModuleEntry {
    const ModuleDescriptor* m_pDescriptor; // null: no module
    ModuleCreateFunc m_pfnCreate;
    ModuleDestroyFunc m_pfnDestroy;
};

// The catalogue, one table per type, in id order. Selections point into these tables, so they
// stay valid after the registry is freed.
extern const ModuleDescriptor g_a3DModuleDescriptors[10];
extern const ModuleDescriptor g_aAudioModuleDescriptors[5];
extern const ModuleDescriptor g_aInputModuleDescriptors[3];
extern const ModuleDescriptor g_aNetworkModuleDescriptors[2];

// The catalogue table of a module type; empty for an unknown type.
std::span<const ModuleDescriptor> GetModuleDescriptors(int type);

// Appends a zero-filled entry to the type's registry for the caller to fill. Null for an unknown
// type or when memory runs out; the registry is then unchanged.
ModuleEntry* RegisterModule(int type, WorldData* worldData);

// Selects per type the first registered entry whose id matches on its low 16 bits (none: the
// selection is empty). Without a 3D entry: ERR_FAILED and the registry is kept for another try;
// otherwise the registry is freed and 0 returned.
RESULT ValidateModules(uint32_t id3D, uint32_t idAudio, uint32_t idInput, uint32_t idNetwork, WorldData* worldData);

// Frees every entry and array of the registry; harmless when it is already freed.
void FreeModuleRegistry(WorldData* worldData);

// The destroy function of the program's module entries: deletes the module when there is one.
void DestroyModule(CWorldObject* module);

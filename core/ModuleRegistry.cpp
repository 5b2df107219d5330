/*
 * Keeps, per module type, an array of heap entries closed by a null pointer, and copies one chosen
 * entry per type into the world's selection. Callers register entries and fill them in, then
 * ValidateModules compares the requested ids with the descriptors and, once a 3D module is found,
 * frees the arrays. The selection outlives them because it is a copy of the entry, but a pointer
 * returned by RegisterModule dangles from then on.
 */
#include "core/ModuleRegistry.h"

#include <cstdlib>

#include "core/WorldData.h"
#include "core/WorldObject.h"

// The id equals the row index here and in the three tables below. This table has no disabled row,
// so id 0 is a real module.
const ModuleDescriptor g_a3DModuleDescriptors[10] = {
    {0, u"DX10", u"DirectX 10.0", MODULE_VERSION, MODULE_FLAG_3D | MODULE_FLAG_3D_DX100},
    {1, u"DX9", u"DirectX 9.0", MODULE_VERSION, MODULE_FLAG_3D | MODULE_FLAG_3D_DX90},
    {2, u"DX81", u"DirectX 8.1", MODULE_VERSION, MODULE_FLAG_3D | MODULE_FLAG_3D_DX81},
    {3, u"DXM", u"DirectX Mobile", MODULE_VERSION, MODULE_FLAG_3D | MODULE_FLAG_3D_DXMOBILE},
    {4, u"GL", u"OpenGL 1.2", MODULE_VERSION, MODULE_FLAG_3D | MODULE_FLAG_3D_GL12},
    {5, u"GLES", u"OpenGLES 1.1", MODULE_VERSION, MODULE_FLAG_3D | MODULE_FLAG_3D_GLES11},
    {6, u"Qv3D", u"Quorvel3D Qv3D", MODULE_VERSION, MODULE_FLAG_3D | MODULE_FLAG_3D_QV3D},
    {7, u"PSGL", u"PS OpenGLES", MODULE_VERSION, MODULE_FLAG_3D | MODULE_FLAG_3D_PSGLES},
    {8, u"PSPGU", u"PSP GU", MODULE_VERSION, MODULE_FLAG_3D | MODULE_FLAG_3D_PSPGU},
    {9, u"FLASH", u"Flash AS3", MODULE_VERSION, MODULE_FLAG_3D | MODULE_FLAG_3D_FLASH},
};

// Row 0 has the category bit alone and version 0: choosing it means running without such a module.
const ModuleDescriptor g_aAudioModuleDescriptors[5] = {
    {0, u"", u"-Disabled-", 0, MODULE_FLAG_AUDIO},
    {1, u"OS", u"Default OS Audio", MODULE_VERSION, MODULE_FLAG_AUDIO | MODULE_FLAG_AUDIO_OS},
    {2, u"DX81", u"DirectX Audio 8.1", MODULE_VERSION, MODULE_FLAG_AUDIO | MODULE_FLAG_AUDIO_DX81},
    {3, u"AL1", u"OpenAL 1.0", MODULE_VERSION, MODULE_FLAG_AUDIO | MODULE_FLAG_AUDIO_AL10},
    {4, u"FMOD4", u"FMOD 4", MODULE_VERSION, MODULE_FLAG_AUDIO | MODULE_FLAG_AUDIO_FMOD4},
};

const ModuleDescriptor g_aInputModuleDescriptors[3] = {
    {0, u"", u"-Disabled-", 0, MODULE_FLAG_INPUT},
    {1, u"OS", u"Default OS Input", MODULE_VERSION, MODULE_FLAG_INPUT | MODULE_FLAG_INPUT_OS},
    {2, u"DX81", u"DirectX Input 8.1", MODULE_VERSION, MODULE_FLAG_INPUT | MODULE_FLAG_INPUT_DX81},
};

const ModuleDescriptor g_aNetworkModuleDescriptors[2] = {
    {0, u"", u"-Disabled-", 0, MODULE_FLAG_NETWORK},
    {1, u"OS", u"Default OS Network", MODULE_VERSION, MODULE_FLAG_NETWORK | MODULE_FLAG_NETWORK_OS},
};

std::span<const ModuleDescriptor> GetModuleDescriptors(int type)
{
    switch (type) {
    case MODULE_3D:
        return g_a3DModuleDescriptors;
    case MODULE_AUDIO:
        return g_aAudioModuleDescriptors;
    case MODULE_INPUT:
        return g_aInputModuleDescriptors;
    case MODULE_NETWORK:
        return g_aNetworkModuleDescriptors;
    default:
        return {};
    }
}

namespace {

bool IsModuleType(int type) { return type >= 0 && type < MODULE_TYPE_COUNT; }

// The closing null is not counted. A null array, the state before the first registration, counts
// as 0.
size_t CountEntries(ModuleEntry* const* array)
{
    size_t count = 0;
    if (array) {
        while (array[count])
            ++count;
    }
    return count;
}

} // namespace

ModuleEntry* RegisterModule(int type, WorldData* worldData)
{
    if (!worldData || !IsModuleType(type))
        return nullptr;
    // A reference, so that the address of the grown array lands in the world's own slot.
    ModuleEntry**& array = worldData->m_apRegistry[type];
    const size_t count = CountEntries(array);

    // The entry first: should either allocation fail, the array is still whole and terminated.
    auto* entry = static_cast<ModuleEntry*>(std::calloc(1, sizeof(ModuleEntry)));
    if (!entry)
        return nullptr;
    // NOLINTNEXTLINE(bugprone-sizeof-expression): the array holds pointers to the entries
    auto* grown = static_cast<ModuleEntry**>(std::realloc(array, (count + 2) * sizeof(ModuleEntry*)));
    // A failed realloc leaves the old block in place, so only the new entry has to be released.
    if (!grown) {
        std::free(entry);
        return nullptr;
    }
    // With two entries present, count is 2 and the block has four slots: index 2 takes the new
    // entry and index 3 the null that ends every scan.
    grown[count] = entry;
    grown[count + 1] = nullptr;
    array = grown;
    return entry;
}

RESULT ValidateModules(uint32_t id3D, uint32_t idAudio, uint32_t idInput, uint32_t idNetwork, WorldData* worldData)
{
    if (!worldData)
        return ERR_FAILED;
    struct Request {
        int type;
        uint32_t id;
    };
    const Request requests[] = {
        {MODULE_AUDIO, idAudio},
        {MODULE_INPUT, idInput},
        {MODULE_NETWORK, idNetwork},
        {MODULE_3D, id3D},
    };
    for (const Request& request : requests) {
        ModuleEntry& selection = worldData->m_aModules[request.type];
        // Cleared first, so an id without a match cannot leave the choice of an earlier call
        // standing.
        selection = ModuleEntry{};
        ModuleEntry* const* array = worldData->m_apRegistry[request.type];
        for (size_t i = 0; array && array[i]; ++i) {
            const ModuleDescriptor* descriptor = array[i]->m_pDescriptor;
            // An entry whose descriptor was never filled in is skipped. The casts drop the high
            // half: a request of 0x10001 matches descriptor id 1.
            if (descriptor && static_cast<uint16_t>(descriptor->m_dwId) == static_cast<uint16_t>(request.id)) {
                selection = *array[i];
                break;
            }
        }
    }
    // Audio, input and network may stay empty. After a success the arrays are gone, so a repeated
    // call without new registrations clears the selections and fails here.
    if (!worldData->m_aModules[MODULE_3D].m_pDescriptor)
        return ERR_FAILED;
    FreeModuleRegistry(worldData);
    return 0;
}

void FreeModuleRegistry(WorldData* worldData)
{
    if (!worldData)
        return;
    // By reference, so the slot itself becomes null and a later RegisterModule starts a fresh
    // array.
    for (ModuleEntry**& array : worldData->m_apRegistry) {
        for (size_t i = 0; array && array[i]; ++i)
            std::free(array[i]);
        std::free(array);
        array = nullptr;
    }
}

void DestroyModule(CWorldObject* module) { delete module; }

// Reads each input as a ".3dx" mesh from memory and, when it loads, writes it back out.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/WorldData.h"
#include "engine/render/3DObjectRaw.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > UINT32_MAX)
        return 0;
    auto world = std::make_unique<WorldData>();
    C3DObjectRaw raw(world.get());
    raw.MakeObjectFromAddress(data, static_cast<uint32_t>(size), u"fuzz.3dx");
    return 0;
}

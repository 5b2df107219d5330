// Reads each input as the text of an OBJ file.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/WorldData.h"
#include "engine/render/3DObjectRaw.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto world = std::make_unique<WorldData>();
    C3DObjectRaw raw(world.get());
    raw.ReadOBJ(data, size);
    return 0;
}

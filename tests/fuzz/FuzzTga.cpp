// Decodes each input as a ".tga" picture from memory.
#include "tests/fuzz/FuzzPicture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzDecodeFromMemory(data, size, u"fuzz.tga");
}

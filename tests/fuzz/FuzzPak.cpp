// Takes each input as an archive: looks up a few names, reads every entry found through the
// bounded entry stream, and decodes the picture entries from the archive.
#include <cstdio>

#include "core/PackerFile.h"
#include "core/PakEntryStream.h"
#include "tests/fuzz/FuzzFile.h"
#include "tests/fuzz/FuzzPicture.h"

namespace {

const char16_t* const kNames[] = {u"a.tga", u"b.png", u"c.jpg", u"d.raw", u"textures/e.png", u"settings.txt"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* file = OpenAsFile(data, size);
    if (!file)
        return 0;
    PackerFile packer;
    packer.m_pFile = file;
    for (const char16_t* name : kNames) {
        if (Failed(LookupEntry(name, &packer)))
            continue;
        CPakEntryStream stream(STREAM_READ, &packer);
        uint8_t chunk[1000];
        uint64_t total = 0;
        while (stream.Read(chunk, 1, sizeof(chunk)))
            total += sizeof(chunk);
        if (total > packer.m_dwEntrySize)
            __builtin_trap(); // read beyond the entry

        if (Failed(LookupEntry(name, &packer)))
            __builtin_trap(); // the same lookup cannot fail a second time
        C3DTextureRaw picture(FuzzWorld());
        if (Succeeded(picture.LoadTextureFromPacker(&packer)))
            TouchPixels(picture);
        picture.Release();
    }
    std::fclose(file);
    return 0;
}

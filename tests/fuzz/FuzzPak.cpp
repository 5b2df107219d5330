// Takes each input as an archive: looks up a few names, reads every entry found through the
// bounded entry stream, and decodes the picture entries from the archive.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>

#include "core/PakEntryStream.h"
#include "core/PackerFile.h"
#include "tests/fuzz/FuzzPicture.h"

namespace {

const char16_t* const kNames[] = {u"a.tga", u"b.png", u"c.jpg", u"d.raw", u"textures/e.png", u"settings.txt"};

// An unnamed in-memory file: LookupEntry needs a real descriptor for the archive's size.
FILE* OpenAsFile(const uint8_t* data, size_t size)
{
    const int fd = memfd_create("fuzz.pak", MFD_CLOEXEC);
    if (fd < 0)
        return nullptr;
    size_t written = 0;
    while (written < size) {
        const ssize_t n = write(fd, data + written, size - written);
        if (n <= 0) {
            close(fd);
            return nullptr;
        }
        written += static_cast<size_t>(n);
    }
    FILE* file = (lseek(fd, 0, SEEK_SET) == 0) ? fdopen(fd, "rb") : nullptr;
    if (!file)
        close(fd);
    return file;
}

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

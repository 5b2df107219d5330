#include "core/PackerFile.h"

#include <sys/stat.h>

#include "core/LittleEndian.h"
#include "core/WideString.h"

namespace {

uint8_t FoldAscii(uint8_t c) { return (c >= 'A' && c <= 'Z') ? static_cast<uint8_t>(c + ('a' - 'A')) : c; }

} // namespace

RESULT LookupEntry(const char16_t* name, PackerFile* packer)
{
    if (!packer || !packer->m_pFile || !name || !name[0])
        return ERR_FAILED;
    // A stored name is never longer than PACKER_MAX_NAME, and the stored name must be at least
    // as long as the request, so a longer request cannot match.
    const size_t length = StrLenW(name);
    if (length > PACKER_MAX_NAME)
        return ERR_FAILED;
    uint8_t wanted[PACKER_MAX_NAME];
    for (size_t i = 0; i < length; ++i)
        wanted[i] = FoldAscii(static_cast<uint8_t>(name[i]));

    FILE* file = packer->m_pFile;
    struct stat info;
    if (fstat(fileno(file), &info) != 0 || info.st_size < 0)
        return ERR_FAILED;
    const uint64_t fileSize = static_cast<uint64_t>(info.st_size);
    uint64_t position = packer->m_dwBaseOffset;
    if (fseeko(file, static_cast<off_t>(position), SEEK_SET) != 0)
        return ERR_FAILED;

    uint8_t header[8];
    uint8_t stored[PACKER_MAX_NAME];
    for (;;) {
        if (fread(header, 1, sizeof(header), file) != sizeof(header))
            return ERR_FAILED;
        const uint32_t dataSize = ReadLE32(header);
        const uint32_t nameLength = ReadLE32(header + 4);
        if (nameLength > PACKER_MAX_NAME)
            return ERR_FAILED;
        if (fread(stored, 1, nameLength, file) != nameLength)
            return ERR_FAILED;
        position += sizeof(header) + nameLength;

        bool match = nameLength >= length;
        for (size_t i = 0; match && i < length; ++i)
            match = FoldAscii(static_cast<uint8_t>(stored[i] ^ PackerKeyByte(i))) == wanted[i];
        if (match) {
            // An entry whose data runs past the end of the file is where the archive was cut.
            if (position + dataSize > fileSize)
                return ERR_FAILED;
            packer->m_dwEntrySize = dataSize;
            StrCopyW(packer->m_szEntryName, MAX_PATH_CHARS, name);
            return ERR_OK;
        }
        if (fseeko(file, static_cast<off_t>(dataSize), SEEK_CUR) != 0)
            return ERR_FAILED;
        position += dataSize;
    }
}

#include "core/PackerFile.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "core/LittleEndian.h"
#include "core/WideString.h"

namespace {

uint8_t FoldAscii(uint8_t c) { return (c >= 'A' && c <= 'Z') ? static_cast<uint8_t>(c + ('a' - 'A')) : c; }

// The archive's bytes around the scan, read with pread: small entries come many to a read instead
// of a seek and a read each, and the stream's own position is left alone. While the scan keeps
// reading on from near the end of the window the reads double; data that jumps a window or more
// past it starts them small again, so an archive of large entries costs a small read per header.
class ArchiveWindow {
public:
    explicit ArchiveWindow(int fd) : m_fd(fd) {}

    // The count bytes at offset, or null when the archive ends before them.
    const uint8_t* At(uint64_t offset, size_t count)
    {
        if (offset >= m_start && offset + count <= m_start + m_held)
            return m_bytes.get() + (offset - m_start);
        const bool onward = m_held > 0 && offset >= m_start && offset < m_start + m_held + m_size;
        const size_t size = onward ? std::min(2 * m_size, LARGEST) : SMALLEST;
        if (size > m_capacity) {
            m_bytes = std::make_unique_for_overwrite<uint8_t[]>(size);
            m_capacity = size;
        }
        m_size = size;
        m_start = offset;
        m_held = 0;
        while (m_held < m_size) {
            const ssize_t got =
                pread(m_fd, m_bytes.get() + m_held, m_size - m_held, static_cast<off_t>(offset + m_held));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            m_held += static_cast<size_t>(got);
        }
        return count <= m_held ? m_bytes.get() : nullptr;
    }

private:
    static constexpr size_t SMALLEST = 4096;
    static constexpr size_t LARGEST = 64 * 1024;

    int m_fd;
    std::unique_ptr<uint8_t[]> m_bytes;
    size_t m_capacity = 0;
    size_t m_size = 0;    // bytes asked for by the last read
    uint64_t m_start = 0; // archive offset of m_bytes[0]
    size_t m_held = 0;    // bytes the last read brought
};

} // namespace

bool PackerNameMatches(const uint8_t* stored, uint32_t storedLength, const uint8_t* request, size_t length)
{
    if (storedLength < length)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (FoldAscii(static_cast<uint8_t>(stored[i] ^ PackerKeyByte(i))) != request[i])
            return false;
    return true;
}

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
    ArchiveWindow archive(fileno(file));
    uint64_t position = packer->m_dwBaseOffset;
    for (;;) {
        const uint8_t* header = archive.At(position, 8);
        if (!header)
            return ERR_FAILED;
        const uint32_t dataSize = ReadLE32(header);
        const uint32_t nameLength = ReadLE32(header + 4);
        if (nameLength > PACKER_MAX_NAME)
            return ERR_FAILED;
        const uint8_t* stored = archive.At(position + 8, nameLength);
        if (!stored)
            return ERR_FAILED;
        position += 8 + nameLength;
        if (PackerNameMatches(stored, nameLength, wanted, length)) {
            // An entry whose data runs past the end of the file is where the archive was cut.
            if (position + dataSize > fileSize || fseeko(file, static_cast<off_t>(position), SEEK_SET) != 0)
                return ERR_FAILED;
            packer->m_dwEntrySize = dataSize;
            StrCopyW(packer->m_szEntryName, MAX_PATH_CHARS, name);
            return ERR_OK;
        }
        position += dataSize;
    }
}

/*
 * Loads one archive entry into an owned buffer, then points the inherited text reader at it. The
 * lookup must come first, since it both positions the archive file and records the entry size that
 * the checks and the read depend on.
 */
#include "core/PackedParameterFile.h"

#include <sys/types.h>

#include <cstdio>
#include <new>

namespace {

// Bytes between the file's current position and its end, or -1 when either is unknown. The
// position is restored.
int64_t RemainingBytes(FILE* file)
{
    const off_t position = ftello(file);
    if (position < 0 || fseeko(file, 0, SEEK_END) != 0)
        return -1;
    const off_t end = ftello(file);
    if (fseeko(file, position, SEEK_SET) != 0 || end < position)
        return -1;
    return static_cast<int64_t>(end) - static_cast<int64_t>(position);
}

} // namespace

CPackedParameterFile::CPackedParameterFile(const char16_t* entryName, PackerLookupFunc lookup, PackerFile* packer)
    : CMemoryParameterFile(nullptr, 0)
{
    if (!entryName || !lookup || !packer || !packer->m_pFile)
        return;
    if (lookup(entryName, packer) < 0)
        return;

    const uint64_t size = packer->m_dwEntrySize;
    if (size == 0 || size > PARAM_MAX_ENTRY_BYTES)
        return;
    // Compared before allocating: an entry declaring 1000 bytes with 600 left in the file is
    // refused.
    const int64_t remaining = RemainingBytes(packer->m_pFile);
    if (remaining < 0 || size > static_cast<uint64_t>(remaining))
        return;

    m_pBuffer.reset(new (std::nothrow) char[size]);
    if (!m_pBuffer)
        return;
    if (std::fread(m_pBuffer.get(), 1, size, packer->m_pFile) != size)
        return;
    // Set only after a complete read, so every earlier return keeps the null text and size 0.
    m_pText = m_pBuffer.get();
    m_nSize = size;
}

/*
 * Serves reads from an archive file that is already open and positioned, counting the bytes
 * against the entry size copied at construction. The file position is shared, so a lookup between
 * two reads would make the next one continue at the wrong place.
 */
#include "core/PakEntryStream.h"

CPakEntryStream::CPakEntryStream(uint32_t dwFlags, PackerFile* pPacker)
    : CStream(dwFlags), m_pPacker(pPacker), m_dwEntrySize(pPacker ? pPacker->m_dwEntrySize : 0)
{
}

RESULT CPakEntryStream::Open()
{
    if ((m_dwFlags & STREAM_WRITE) || !m_pPacker || !m_pPacker->m_pFile)
        return ERR_FAILED;
    return ERR_OK;
}

RESULT CPakEntryStream::Close()
{
    m_pPacker = nullptr;
    return ERR_OK;
}

bool CPakEntryStream::Read(void* pBuffer, size_t dwSize, size_t dwCount)
{
    if (!m_pPacker || !m_pPacker->m_pFile)
        return false;
    if (dwSize == 0 || dwCount == 0)
        return true;
    // Bounded by the entry, so a reader cannot run on into the next entry's header.
    const uint64_t left = m_dwEntrySize - m_dwConsumed;
    // Dividing avoids an overflowing product: with 10 bytes left and dwSize 4, a count of 2 passes
    // and 3 fails.
    if (!pBuffer || dwCount > left / dwSize)
        return false;
    const size_t bytes = dwSize * dwCount;
    const size_t got = fread(pBuffer, 1, bytes, m_pPacker->m_pFile);
    // A short read counts too, keeping Remaining in step with the file.
    m_dwConsumed += got;
    if (got != bytes)
        return false;
    return CStream::Read(pBuffer, dwSize, dwCount);
}

uint64_t CPakEntryStream::Remaining() { return m_pPacker && m_pPacker->m_pFile ? m_dwEntrySize - m_dwConsumed : 0; }

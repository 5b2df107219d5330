/*
 * Sequential reading from a memory block or a FILE behind one byte count: Read goes through
 * ReadSome, which clamps each request and advances m_nConsumed.
 */
#include "engine/media/PictureSource.h"

#include <cstring>

CPictureSource::CPictureSource(const void* block, size_t size)
    : m_pBlock(static_cast<const uint8_t*>(block)), m_nSize(block ? size : 0)
{
}

CPictureSource::CPictureSource(FILE* file, uint64_t size) : m_pFile(file), m_nSize(file ? size : 0) {}

size_t CPictureSource::ReadSome(void* buffer, size_t count)
{
    const uint64_t left = Left();
    // Keeps m_nConsumed from passing m_nSize, where Left would wrap: with 10 bytes left, a request
    // for 4096 becomes 10.
    if (count > left)
        count = static_cast<size_t>(left);
    if (count == 0 || !buffer)
        return 0;
    size_t got = count;
    if (m_pBlock)
        std::memcpy(buffer, m_pBlock + m_nConsumed, count);
    else
        got = std::fread(buffer, 1, count, m_pFile);
    m_nConsumed += got;
    return got;
}

bool CPictureSource::Read(void* buffer, size_t count)
{
    if (count == 0)
        return true;
    if (count > Left())
        return false;
    return ReadSome(buffer, count) == count;
}

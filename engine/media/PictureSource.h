// The bytes a picture decoder reads: a memory block, or a file from its current position, never
// more than the size of the picture's data (the block, the archive entry, the file).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

class CPictureSource {
public:
    CPictureSource(const void* block, size_t size);
    // The file is read from where it stands; size is how many bytes belong to the picture.
    CPictureSource(FILE* file, uint64_t size);

    // Size of the picture's data, as the block, entry or file declares it.
    uint64_t Size() const { return m_nSize; }
    uint64_t Left() const { return m_nSize - m_nConsumed; }
    bool IsMemory() const { return m_pBlock != nullptr; }
    // The whole block of a memory source; null for a file.
    const uint8_t* Block() const { return m_pBlock; }

    // All count bytes, or false (and an unknown number consumed).
    bool Read(void* buffer, size_t count);
    // Up to count bytes; 0 at the end or on a read error.
    size_t ReadSome(void* buffer, size_t count);

private:
    const uint8_t* m_pBlock = nullptr;
    FILE* m_pFile = nullptr;
    uint64_t m_nSize = 0;
    uint64_t m_nConsumed = 0;
};

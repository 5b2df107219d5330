// Reads the data of the archive entry found last by LookupEntry, from the archive file's
// current position, never beyond the end of that entry.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/PackerFile.h"
#include "core/Stream.h"

class CPakEntryStream : public CStream {
public:
    // Made right after a successful LookupEntry: the entry size is taken from the record here.
    CPakEntryStream(uint32_t dwFlags, PackerFile* pPacker);

    RESULT Open() override;
    // Forgets the record; the archive stays open.
    RESULT Close() override;
    bool Read(void* pBuffer, size_t dwSize, size_t dwCount) override;
    // What is left of the entry; 0 once closed.
    uint64_t Remaining() override;

    PackerFile* m_pPacker;     // not owned
    uint32_t m_dwEntrySize;    // data size of the entry
    uint64_t m_dwConsumed = 0; // bytes of the entry read so far
};

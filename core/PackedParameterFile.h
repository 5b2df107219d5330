// Settings reader over a whole archive entry, read into a buffer of its own at construction.
//
// A missing, empty, oversized or short entry leaves an empty reader, which answers every getter
// with the caller's default.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/MemoryParameterFile.h"
#include "core/PackerFile.h"

// Settings texts are small; a larger entry is refused rather than read.
inline constexpr uint64_t PARAM_MAX_ENTRY_BYTES = 1024 * 1024;

class CPackedParameterFile : public CMemoryParameterFile {
public:
    CPackedParameterFile(const char16_t* entryName, PackerLookupFunc lookup, PackerFile* packer);
    ~CPackedParameterFile() override = default;

    CPackedParameterFile(const CPackedParameterFile&) = delete;
    CPackedParameterFile& operator=(const CPackedParameterFile&) = delete;

private:
    std::unique_ptr<char[]> m_pBuffer;
};

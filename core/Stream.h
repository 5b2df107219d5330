// Binary streams: a count of fixed-size elements moved from or to a file, a memory block or an
// archive entry, with optional byte swapping of 2- and 4-byte elements for big-endian hosts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/PackerFile.h"
#include "core/Result.h"

inline constexpr uint32_t STREAM_READ = 0x1;
inline constexpr uint32_t STREAM_WRITE = 0x2;
inline constexpr uint32_t STREAM_SWAP_ON_READ = 0x10;
inline constexpr uint32_t STREAM_SWAP_ON_WRITE = 0x20;

inline constexpr uint16_t SwapBytes16(uint16_t value) { return static_cast<uint16_t>((value >> 8) | (value << 8)); }

inline constexpr uint32_t SwapBytes32(uint32_t value)
{
    return (value >> 24) | ((value >> 8) & 0x0000FF00u) | ((value << 8) & 0x00FF0000u) | (value << 24);
}

class CStream {
public:
    explicit CStream(uint32_t dwFlags) : m_dwFlags(dwFlags) {}
    virtual ~CStream() = default;
    CStream(const CStream&) = delete;
    CStream& operator=(const CStream&) = delete;

    virtual RESULT Open() = 0;
    virtual RESULT Close() = 0;
    // True only when all count elements were moved. The base only swaps what a kind has read.
    virtual bool Read(void* pBuffer, size_t dwSize, size_t dwCount);
    virtual bool Write(const void* pBuffer, size_t dwSize, size_t dwCount);
    virtual bool Seek(int64_t nOffset, int nOrigin);
    virtual int64_t Tell();
    // Bytes that Read can still deliver, so that a count from the data can be checked before it
    // is allocated or read: 0 is nothing left. Every kind that reads tells; the base, which reads
    // nothing, has nothing left.
    virtual uint64_t Remaining();
    // Swaps 2- or 4-byte elements in place when STREAM_SWAP_ON_READ is set; false otherwise.
    virtual bool SwapElements(void* pBuffer, size_t dwSize, size_t dwCount);

    uint32_t m_dwFlags;
};

// A file on disk. Opened with only STREAM_WRITE it writes "<path>.tmp" beside the target and
// puts it in place on a successful Close, which flushes the file and then its folder, so that a
// finished save survives a power cut; a failed write or a missing Close keeps the old file.
class CDiskFileStream : public CStream {
public:
    CDiskFileStream(uint32_t dwFlags, const char16_t* pszPath);
    ~CDiskFileStream() override;

    RESULT Open() override;
    // 0; ERR_FAILED when a save could not be put in place (the old file is then kept) or its
    // folder could not be flushed after it was.
    RESULT Close() override;
    bool Read(void* pBuffer, size_t dwSize, size_t dwCount) override;
    bool Write(const void* pBuffer, size_t dwSize, size_t dwCount) override;
    bool Seek(int64_t nOffset, int nOrigin) override;
    // The file position; -1 when no file is open.
    int64_t Tell() override;
    // From the position to the end of the file; 0 when none is open for reading.
    uint64_t Remaining() override;
    // The system's words for the first open, write, flush, sync or rename that failed; "" while
    // none has.
    const char* ErrorText() const;

    char16_t m_szPath[MAX_PATH_CHARS] = {};
    FILE* m_pFile = nullptr;
    int m_nError = 0; // the errno of that failure

private:
    bool WriteSwapped(const uint8_t* pBytes, size_t dwSize, size_t dwCount);
    void DiscardTemporary();
    // Keeps the first reason: the later failures follow from it.
    void Fail(int error);

    std::u16string m_strTempPath; // set while a save is being written
    bool m_bWriteFailed = false;
};

// A read-only view of the caller's block (not owned).
class CMemoryStream : public CStream {
public:
    CMemoryStream(uint32_t dwFlags, const void* pBlock, size_t dwSize);

    RESULT Open() override;
    RESULT Close() override;
    bool Read(void* pBuffer, size_t dwSize, size_t dwCount) override;
    uint64_t Remaining() override { return m_dwLeft; }

    const uint8_t* m_pCurrent;
    size_t m_dwLeft;
};

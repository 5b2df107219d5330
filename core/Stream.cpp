/*
 * Moves counted elements between the caller's buffer and a file or a memory block. The derived
 * Read methods fetch the bytes first and then call CStream::Read, which swaps them in place when
 * the flags ask for it. A disk stream opened only for writing works on a temporary file, and its
 * stored path marks a save in progress: Close moves that file over the target, while a failed
 * Close or the destructor deletes it. The first error is kept for ErrorText, and one failed write
 * makes Close give up the whole save.
 */
#include "core/Stream.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "core/WideString.h"
#include "platform/win32/WinFile.h"

namespace {

// Whether size x count bytes would not fit: tested by division so the product never overflows.
bool TooMany(size_t size, size_t count, uint64_t limit) { return count > limit / size; }

} // namespace

bool CStream::Read(void* pBuffer, size_t dwSize, size_t dwCount)
{
    // The result is ignored on purpose: elements that are not 2 or 4 bytes wide count as read and
    // stay unswapped.
    if (m_dwFlags & STREAM_SWAP_ON_READ)
        SwapElements(pBuffer, dwSize, dwCount);
    return true;
}

bool CStream::Write(const void*, size_t, size_t) { return false; }

bool CStream::Seek(int64_t, int) { return false; }

// CMemoryStream does not override this, so its position reads as 0 wherever it stands.
int64_t CStream::Tell() { return 0; }

uint64_t CStream::Remaining() { return 0; }

bool CStream::SwapElements(void* pBuffer, size_t dwSize, size_t dwCount)
{
    if (!(m_dwFlags & STREAM_SWAP_ON_READ) || !pBuffer)
        return false;
    auto* bytes = static_cast<uint8_t*>(pBuffer);
    if (dwSize == 2) {
        for (size_t i = 0; i < dwCount; ++i, bytes += 2) {
            uint16_t v;
            // Copied through a local because the buffer need not be aligned for the element type.
            std::memcpy(&v, bytes, 2);
            v = SwapBytes16(v);
            std::memcpy(bytes, &v, 2);
        }
        return true;
    }
    if (dwSize == 4) {
        for (size_t i = 0; i < dwCount; ++i, bytes += 4) {
            uint32_t v;
            std::memcpy(&v, bytes, 4);
            v = SwapBytes32(v);
            std::memcpy(bytes, &v, 4);
        }
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------

CDiskFileStream::CDiskFileStream(uint32_t dwFlags, const char16_t* pszPath) : CStream(dwFlags)
{
    // A path that does not fit is left empty rather than cut, so Open fails instead of
    // opening some other file.
    if (pszPath && StrLenW(pszPath) < MAX_PATH_CHARS)
        StrCopyW(m_szPath, MAX_PATH_CHARS, pszPath);
}

CDiskFileStream::~CDiskFileStream()
{
    if (!m_pFile)
        return;
    // The path is still set, so no Close has finished this save and the target must stay as it
    // was.
    if (!m_strTempPath.empty()) {
        DiscardTemporary();
        return;
    }
    fclose(m_pFile);
    m_pFile = nullptr;
}

RESULT CDiskFileStream::Open()
{
    if (m_pFile)
        return ERR_FAILED;
    m_nError = 0;
    if (!m_szPath[0]) {
        Fail(ENAMETOOLONG);
        return ERR_FAILED;
    }
    const bool read = (m_dwFlags & STREAM_READ) != 0;
    const bool write = (m_dwFlags & STREAM_WRITE) != 0;
    m_bWriteFailed = false;
    // Cleared so that Fail cannot pick up a stale code; a failure that sets none is recorded as
    // EIO.
    errno = 0;
    if (read) {
        // With both flags an existing file is changed in place, without a temporary.
        m_pFile = _wfopen(m_szPath, write ? u"r+b" : u"rb");
    } else if (write) {
        m_strTempPath = std::u16string(m_szPath) + u".tmp";
        m_pFile = _wfopen(m_strTempPath.c_str(), u"wb");
        if (!m_pFile)
            m_strTempPath.clear();
    } else {
        errno = EINVAL;
    }
    if (!m_pFile)
        Fail(errno);
    return m_pFile ? ERR_OK : ERR_FAILED;
}

void CDiskFileStream::Fail(int error)
{
    if (!m_nError)
        m_nError = error ? error : EIO;
}

const char* CDiskFileStream::ErrorText() const { return m_nError ? std::strerror(m_nError) : ""; }

void CDiskFileStream::DiscardTemporary()
{
    fclose(m_pFile);
    m_pFile = nullptr;
    _wremove(m_strTempPath.c_str());
    m_strTempPath.clear();
}

RESULT CDiskFileStream::Close()
{
    if (!m_pFile)
        return ERR_OK;
    if (m_strTempPath.empty()) {
        fclose(m_pFile);
        m_pFile = nullptr;
        return ERR_OK;
    }
    // The save goes in place only when every byte reached the disk, and stays there once its
    // folder has been flushed.
    errno = 0;
    // The order matters: fflush hands the buffered bytes to the system, and only then can fsync
    // force them to the disk. The chain stops at the first failure, so errno still belongs to that
    // step.
    bool good = !m_bWriteFailed && fflush(m_pFile) == 0 && !ferror(m_pFile) && fsync(fileno(m_pFile)) == 0;
    if (!good) {
        Fail(errno);
        DiscardTemporary();
        return ERR_FAILED;
    }
    // Closed before the move, and the pointer is dropped even on failure, since a FILE cannot be
    // used after fclose.
    good = fclose(m_pFile) == 0;
    m_pFile = nullptr;
    if (good)
        good = MoveFileExW(m_strTempPath.c_str(), m_szPath, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!good) {
        Fail(errno);
        _wremove(m_strTempPath.c_str());
    }
    m_strTempPath.clear();
    return good ? ERR_OK : ERR_FAILED;
}

bool CDiskFileStream::Read(void* pBuffer, size_t dwSize, size_t dwCount)
{
    if (!m_pFile || (!pBuffer && dwSize && dwCount))
        return false;
    if (dwSize == 0 || dwCount == 0)
        return true;
    // The zero sizes have returned above, which the division in TooMany relies on.
    if (TooMany(dwSize, dwCount, SIZE_MAX))
        return false;
    // A short read fails as a whole, though the position has moved and part of the buffer may be
    // filled.
    if (fread(pBuffer, dwSize, dwCount, m_pFile) != dwCount)
        return false;
    return CStream::Read(pBuffer, dwSize, dwCount);
}

// Called with a dwSize of 2 or 4 only. Each element goes out with its bytes reversed, so 34 12 is
// written as 12 34.
bool CDiskFileStream::WriteSwapped(const uint8_t* pBytes, size_t dwSize, size_t dwCount)
{
    // Swapped in a small buffer of our own: the caller's elements stay as they were.
    uint8_t chunk[4096];
    // 2048 elements of 2 bytes or 1024 of 4, so an element is never split between chunks.
    const size_t perChunk = sizeof(chunk) / dwSize;
    while (dwCount) {
        const size_t n = dwCount < perChunk ? dwCount : perChunk;
        for (size_t i = 0; i < n; ++i) {
            const uint8_t* from = pBytes + i * dwSize;
            uint8_t* to = chunk + i * dwSize;
            for (size_t b = 0; b < dwSize; ++b)
                to[b] = from[dwSize - 1 - b];
        }
        if (fwrite(chunk, dwSize, n, m_pFile) != n)
            return false;
        pBytes += n * dwSize;
        dwCount -= n;
    }
    return true;
}

bool CDiskFileStream::Write(const void* pBuffer, size_t dwSize, size_t dwCount)
{
    if (!m_pFile)
        return false;
    if (dwSize == 0 || dwCount == 0)
        return true;
    errno = 0;
    bool ok = pBuffer && !TooMany(dwSize, dwCount, SIZE_MAX);
    if (!ok)
        errno = EINVAL;
    if (ok) {
        if ((m_dwFlags & STREAM_SWAP_ON_WRITE) && (dwSize == 2 || dwSize == 4))
            ok = WriteSwapped(static_cast<const uint8_t*>(pBuffer), dwSize, dwCount);
        else
            ok = fwrite(pBuffer, dwSize, dwCount, m_pFile) == dwCount;
    }
    if (!ok) {
        Fail(errno);
        // Stays set until the next Open, so later writes that succeed cannot rescue an incomplete
        // save.
        m_bWriteFailed = true;
    }
    return ok;
}

bool CDiskFileStream::Seek(int64_t nOffset, int nOrigin)
{
    return m_pFile && fseeko(m_pFile, static_cast<off_t>(nOffset), nOrigin) == 0;
}

int64_t CDiskFileStream::Tell() { return m_pFile ? static_cast<int64_t>(ftello(m_pFile)) : -1; }

uint64_t CDiskFileStream::Remaining()
{
    if (!m_pFile || !(m_dwFlags & STREAM_READ))
        return 0;
    struct stat info {};
    const off_t at = ftello(m_pFile);
    // A seek can leave the position past the end; that gives 0 instead of a negative difference
    // turned into a huge unsigned one.
    if (at < 0 || fstat(fileno(m_pFile), &info) != 0 || info.st_size < at)
        return 0;
    return static_cast<uint64_t>(info.st_size - at);
}

// ---------------------------------------------------------------------------------------------

CMemoryStream::CMemoryStream(uint32_t dwFlags, const void* pBlock, size_t dwSize)
    : CStream(dwFlags), m_pCurrent(static_cast<const uint8_t*>(pBlock)), m_dwLeft(pBlock ? dwSize : 0)
{
}

RESULT CMemoryStream::Open()
{
    // An empty block fails to open, and so does a stream after Close, which forgets the block.
    if ((m_dwFlags & STREAM_WRITE) || !m_pCurrent || m_dwLeft == 0)
        return ERR_FAILED;
    return ERR_OK;
}

RESULT CMemoryStream::Close()
{
    m_pCurrent = nullptr;
    m_dwLeft = 0;
    return ERR_OK;
}

bool CMemoryStream::Read(void* pBuffer, size_t dwSize, size_t dwCount)
{
    if (dwSize == 0 || dwCount == 0)
        return true;
    // With 10 bytes left, 3 elements of 4 bytes are refused because 3 > 10 / 4 = 2; nothing is
    // copied and the position stays.
    if (!pBuffer || TooMany(dwSize, dwCount, m_dwLeft))
        return false;
    const size_t bytes = dwSize * dwCount;
    std::memcpy(pBuffer, m_pCurrent, bytes);
    m_pCurrent += bytes;
    m_dwLeft -= bytes;
    return CStream::Read(pBuffer, dwSize, dwCount);
}

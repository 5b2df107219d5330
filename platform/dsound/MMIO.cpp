/*
 * Reads a file through a refillable window, or a caller's memory block in place, and walks RIFF
 * chunks on top of either. HMMIO__ holds the state: the read position is bufferStart + next, and a
 * file's window is loaded when Read runs out of bytes or mmioAdvance asks for it. A memory file is
 * one window that is full from the start. A usual path is mmioOpenW, mmioDescend into the RIFF
 * chunk and again to a chunk inside it, then mmioRead, or mmioGetInfo with mmioAdvance, and
 * mmioClose at the end.
 */
#include "platform/dsound/MMIO.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "platform/win32/WinFile.h"

// An open file: a window of it in the buffer, or the caller's whole block for a memory file.
struct HMMIO__ {
    FILE* file = nullptr; // null for a memory file
    char* memory = nullptr;
    std::vector<char> buffer;
    int64_t size = 0;        // bytes that can be read
    int64_t bufferStart = 0; // file offset of the buffer's first byte
    int64_t bufferFill = 0;  // valid bytes in the buffer
    int64_t next = 0;        // read position inside the buffer, at most bufferFill

    char* Base() { return file ? buffer.data() : memory; }
    int64_t Position() const { return bufferStart + next; }

    // Loads the buffer from offset on: false on a read error.
    bool Fill(int64_t offset)
    {
        if (!file) {
            next = std::min(offset, size);
            return true;
        }
        // The old window is dropped before the I/O, so after a failed seek Position() still gives
        // offset, with nothing buffered.
        bufferStart = offset;
        bufferFill = 0;
        next = 0;
        const int64_t wanted = std::min<int64_t>(static_cast<int64_t>(buffer.size()), size - offset);
        if (wanted <= 0)
            return true;
        if (fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0)
            return false;
        const size_t got = fread(buffer.data(), 1, static_cast<size_t>(wanted), file);
        bufferFill = static_cast<int64_t>(got);
        return got == static_cast<size_t>(wanted) || !ferror(file);
    }

    bool MoveTo(int64_t offset)
    {
        if (offset < 0 || offset > size)
            return false;
        // Inside the window, its end included, only next moves; otherwise an empty window is left
        // at offset and the next Read loads it. A memory file spans 0..size and so takes the first
        // branch for any accepted offset.
        if (offset >= bufferStart && offset <= bufferStart + bufferFill) {
            next = offset - bufferStart;
        } else {
            bufferStart = offset;
            bufferFill = 0;
            next = 0;
        }
        return true;
    }

    // Bytes copied, or -1 on a read error.
    int64_t Read(char* out, int64_t bytes)
    {
        int64_t done = 0;
        while (done < bytes) {
            if (next == bufferFill) {
                if (!file || Position() >= size)
                    break;
                // An error gives -1 even when earlier bytes were copied, and the position has
                // moved past those.
                if (!Fill(Position()))
                    return -1;
                // Without this, a file that ends before size would loop here forever.
                if (bufferFill == 0)
                    break;
            }
            const int64_t part = std::min(bytes - done, bufferFill - next);
            std::memcpy(out + done, Base() + next, static_cast<size_t>(part));
            next += part;
            done += part;
        }
        return done;
    }
};

namespace {

constexpr int64_t kMaxSize = 0x7FFFFFFF;

bool ReadExactly(HMMIO h, uint8_t* out, int64_t bytes) { return h->Read(reinterpret_cast<char*>(out), bytes) == bytes; }

uint32_t Le32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

MMRESULT OpenFailed(MMIOINFO* info, MMRESULT reason)
{
    if (info)
        info->wErrorRet = reason;
    return reason;
}

} // namespace

HMMIO mmioOpenW(const char16_t* path, MMIOINFO* info, DWORD flags)
{
    if ((flags & (MMIO_WRITE | MMIO_READWRITE)) != 0) {
        OpenFailed(info, MMIOERR_CANNOTOPEN);
        return nullptr;
    }
    HMMIO h = new (std::nothrow) HMMIO__;
    if (!h) {
        OpenFailed(info, MMIOERR_OUTOFMEMORY);
        return nullptr;
    }
    if (info && info->fccIOProc == FOURCC_MEM) {
        if (!info->pchBuffer || info->cchBuffer < 0) {
            delete h;
            OpenFailed(info, MMSYSERR_INVALPARAM);
            return nullptr;
        }
        // The block is not copied: it must outlive the handle, and mmioClose leaves it to the
        // caller.
        h->memory = info->pchBuffer;
        h->size = info->cchBuffer;
        h->bufferFill = h->size;
        info->wErrorRet = MMSYSERR_NOERROR;
        return h;
    }
    if (!path) {
        delete h;
        OpenFailed(info, MMIOERR_FILENOTFOUND);
        return nullptr;
    }
    // Cleared so that a stale ENOENT is not taken for the result of this open.
    errno = 0;
    h->file = _wfopen(path, u"rb");
    if (!h->file) {
        const MMRESULT reason = errno == ENOENT ? MMIOERR_FILENOTFOUND : MMIOERR_CANNOTOPEN;
        delete h;
        OpenFailed(info, reason);
        return nullptr;
    }
    off_t end = -1;
    if (fseeko(h->file, 0, SEEK_END) == 0)
        end = ftello(h->file);
    MMRESULT reason = end < 0 ? MMIOERR_CANNOTOPEN : MMSYSERR_NOERROR;
    if (reason == MMSYSERR_NOERROR) {
        try {
            h->buffer.resize(static_cast<size_t>(info && info->cchBuffer > 0 ? info->cchBuffer : MMIO_DEFAULTBUFFER));
        } catch (const std::bad_alloc&) {
            reason = MMIOERR_OUTOFMEMORY;
        }
    }
    if (reason != MMSYSERR_NOERROR) {
        fclose(h->file);
        delete h;
        OpenFailed(info, reason);
        return nullptr;
    }
    h->size = std::min<int64_t>(static_cast<int64_t>(end), kMaxSize);
    if (info)
        info->wErrorRet = MMSYSERR_NOERROR;
    return h;
}

MMRESULT mmioClose(HMMIO hmmio, UINT)
{
    if (!hmmio)
        return MMSYSERR_INVALHANDLE;
    if (hmmio->file)
        fclose(hmmio->file);
    delete hmmio;
    return MMSYSERR_NOERROR;
}

LONG mmioRead(HMMIO hmmio, char* buffer, LONG bytes)
{
    if (!hmmio || !buffer || bytes < 0)
        return -1;
    return static_cast<LONG>(hmmio->Read(buffer, bytes));
}

LONG mmioSeek(HMMIO hmmio, LONG offset, int origin)
{
    if (!hmmio)
        return -1;
    // 64-bit, so the sums below cannot overflow before MoveTo checks the range: SEEK_END with -10
    // in a 100-byte file gives 90.
    int64_t target = offset;
    if (origin == SEEK_CUR)
        target += hmmio->Position();
    else if (origin == SEEK_END)
        target += hmmio->size;
    else if (origin != SEEK_SET)
        return -1;
    if (!hmmio->MoveTo(target))
        return -1;
    return static_cast<LONG>(target);
}

// Walks sibling chunks from the current position until one matches. ck is written on a match
// alone, but a failed search may leave the position moved, so a caller that wants to search again
// must seek back.
MMRESULT mmioDescend(HMMIO hmmio, MMCKINFO* ck, const MMCKINFO* parent, UINT flags)
{
    if (!hmmio)
        return MMSYSERR_INVALHANDLE;
    if (!ck)
        return MMSYSERR_INVALPARAM;
    // RIFF and LIST sizes count the type field, and dwDataOffset points at it, so the sum is the
    // end: offset 8 and size 36 give 44.
    const int64_t end = parent ? static_cast<int64_t>(parent->dwDataOffset) + parent->cksize : hmmio->size;
    const UINT find = flags & (MMIO_FINDCHUNK | MMIO_FINDRIFF | MMIO_FINDLIST);
    for (;;) {
        const int64_t start = hmmio->Position();
        if (start + 8 > end)
            return MMIOERR_CHUNKNOTFOUND;
        uint8_t header[8];
        if (!ReadExactly(hmmio, header, 8))
            return MMIOERR_CHUNKNOTFOUND;
        const FOURCC id = Le32(header);
        const DWORD size = Le32(header + 4);
        FOURCC type = 0;
        // These two carry a 4-byte type after the header. Reading it leaves the position at start
        // + 12 on a match, at the first inner chunk, while dwDataOffset stays start + 8.
        if (id == FOURCC_RIFF || id == FOURCC_LIST) {
            uint8_t form[4];
            if (!ReadExactly(hmmio, form, 4))
                return MMIOERR_CHUNKNOTFOUND;
            type = Le32(form);
        }
        bool match = true;
        if (find == MMIO_FINDCHUNK)
            match = id == ck->ckid;
        else if (find == MMIO_FINDRIFF)
            match = id == FOURCC_RIFF && type == ck->fccType;
        else if (find == MMIO_FINDLIST)
            match = id == FOURCC_LIST && type == ck->fccType;
        if (match) {
            ck->ckid = id;
            ck->cksize = size;
            ck->fccType = type;
            ck->dwDataOffset = static_cast<DWORD>(start + 8);
            ck->dwFlags = 0;
            return MMSYSERR_NOERROR;
        }
        // Odd-sized data is followed by a pad byte: a 5-byte chunk at 12 puts the next one at 12 +
        // 8 + 5 + 1 = 26.
        const int64_t after = start + 8 + size + (size & 1);
        if (after > end || !hmmio->MoveTo(after))
            return MMIOERR_CHUNKNOTFOUND;
    }
}

MMRESULT mmioAscend(HMMIO hmmio, MMCKINFO* ck, UINT)
{
    if (!hmmio)
        return MMSYSERR_INVALHANDLE;
    if (!ck)
        return MMSYSERR_INVALPARAM;
    // Worked out from ck alone, so it does not matter how much of the chunk was read. The min lets
    // a last chunk without its pad byte still succeed.
    const int64_t after = static_cast<int64_t>(ck->dwDataOffset) + ck->cksize + (ck->cksize & 1);
    return hmmio->MoveTo(std::min(after, hmmio->size)) ? MMSYSERR_NOERROR : MMIOERR_CANNOTSEEK;
}

MMRESULT mmioGetInfo(HMMIO hmmio, MMIOINFO* info, UINT)
{
    if (!hmmio)
        return MMSYSERR_INVALHANDLE;
    if (!info)
        return MMSYSERR_INVALPARAM;
    char* base = hmmio->Base();
    *info = MMIOINFO{};
    info->dwFlags = MMIO_READ | MMIO_ALLOCBUF;
    info->fccIOProc = hmmio->file ? FOURCC_DOS : FOURCC_MEM;
    info->cchBuffer = static_cast<LONG>(hmmio->file ? static_cast<int64_t>(hmmio->buffer.size()) : hmmio->size);
    info->pchBuffer = base;
    // The span from here to pchEndRead is empty right after opening a file or seeking out of the
    // window; mmioAdvance fills it.
    info->pchNext = base + hmmio->next;
    info->pchEndRead = base + hmmio->bufferFill;
    info->pchEndWrite = base + info->cchBuffer;
    info->lBufOffset = static_cast<LONG>(hmmio->bufferStart);
    info->lDiskOffset = static_cast<LONG>(hmmio->bufferStart + hmmio->bufferFill);
    info->hmmio = hmmio;
    return MMSYSERR_NOERROR;
}

MMRESULT mmioSetInfo(HMMIO hmmio, const MMIOINFO* info, UINT)
{
    if (!hmmio)
        return MMSYSERR_INVALHANDLE;
    if (!info)
        return MMSYSERR_INVALPARAM;
    char* base = hmmio->Base();
    // Keeps next within 0..bufferFill. A pchNext equal to the end is accepted and means the buffer
    // is used up.
    if (info->pchNext < base || info->pchNext > base + hmmio->bufferFill)
        return MMSYSERR_INVALPARAM;
    hmmio->next = info->pchNext - base;
    return MMSYSERR_NOERROR;
}

MMRESULT mmioAdvance(HMMIO hmmio, MMIOINFO* info, UINT flags)
{
    if (!hmmio)
        return MMSYSERR_INVALHANDLE;
    if (flags != MMIO_READ)
        return MMSYSERR_INVALPARAM;
    // Must come before the refill, which starts at Position(): with pchNext at 8000 in a first
    // window of 8192 bytes, the new window starts at 8000 and the last 192 bytes are loaded again.
    if (info) {
        const MMRESULT taken = mmioSetInfo(hmmio, info, 0);
        if (taken != MMSYSERR_NOERROR)
            return taken;
    }
    if (!hmmio->Fill(hmmio->Position()))
        return MMIOERR_CANNOTREAD;
    if (info)
        mmioGetInfo(hmmio, info, 0);
    return MMSYSERR_NOERROR;
}

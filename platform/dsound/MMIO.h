// The winmm multimedia-file calls of the WAV reader: buffered read-only files and memory files,
// RIFF chunk descent and ascent, seeks, and direct access to the I/O buffer.
//
// Where it differs from what it stands in for:
// - only reading: MMIO_WRITE and MMIO_READWRITE opens fail;
// - files are always buffered (MMIO_DEFAULTBUFFER bytes unless the caller's record asks for
//   another size), so mmioGetInfo always has a buffer to give;
// - a memory file (fccIOProc FOURCC_MEM) reads the caller's block in place and never grows;
// - a seek outside 0..file size fails, and mmioAscend stops at the end of the file;
// - a chunk search never passes the end of its parent chunk or of the file, and files longer
//   than 0x7FFFFFFF bytes are read as if they ended there (offsets are 32-bit).
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/win32/WinTypes.h"

using FOURCC = DWORD;
using MMRESULT = UINT;
struct HMMIO__;
using HMMIO = HMMIO__*;

constexpr FOURCC mmioFOURCC(char a, char b, char c, char d)
{
    return static_cast<FOURCC>(static_cast<uint8_t>(a)) | (static_cast<FOURCC>(static_cast<uint8_t>(b)) << 8) |
           (static_cast<FOURCC>(static_cast<uint8_t>(c)) << 16) | (static_cast<FOURCC>(static_cast<uint8_t>(d)) << 24);
}

inline constexpr FOURCC FOURCC_RIFF = mmioFOURCC('R', 'I', 'F', 'F');
inline constexpr FOURCC FOURCC_LIST = mmioFOURCC('L', 'I', 'S', 'T');
inline constexpr FOURCC FOURCC_DOS = mmioFOURCC('D', 'O', 'S', ' ');
inline constexpr FOURCC FOURCC_MEM = mmioFOURCC('M', 'E', 'M', ' ');

inline constexpr MMRESULT MMSYSERR_NOERROR = 0;
inline constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
inline constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
inline constexpr MMRESULT MMIOERR_BASE = 256;
inline constexpr MMRESULT MMIOERR_FILENOTFOUND = MMIOERR_BASE + 1;
inline constexpr MMRESULT MMIOERR_OUTOFMEMORY = MMIOERR_BASE + 2;
inline constexpr MMRESULT MMIOERR_CANNOTOPEN = MMIOERR_BASE + 3;
inline constexpr MMRESULT MMIOERR_CANNOTREAD = MMIOERR_BASE + 5;
inline constexpr MMRESULT MMIOERR_CANNOTSEEK = MMIOERR_BASE + 7;
inline constexpr MMRESULT MMIOERR_CHUNKNOTFOUND = MMIOERR_BASE + 9;

inline constexpr DWORD MMIO_READ = 0x0;
inline constexpr DWORD MMIO_WRITE = 0x1;
inline constexpr DWORD MMIO_READWRITE = 0x2;
inline constexpr DWORD MMIO_ALLOCBUF = 0x10000;
inline constexpr UINT MMIO_FINDCHUNK = 0x10;
inline constexpr UINT MMIO_FINDRIFF = 0x20;
inline constexpr UINT MMIO_FINDLIST = 0x40;
inline constexpr LONG MMIO_DEFAULTBUFFER = 8192;

struct MMCKINFO {
    FOURCC ckid;
    DWORD cksize;
    FOURCC fccType;     // form or list type of RIFF and LIST chunks
    DWORD dwDataOffset; // file offset of the chunk's data (of its type, for RIFF and LIST)
    DWORD dwFlags;
};

struct MMIOINFO {
    DWORD dwFlags;
    FOURCC fccIOProc; // FOURCC_MEM opens the block in pchBuffer, cchBuffer bytes long
    UINT wErrorRet;   // why mmioOpenW failed
    LONG cchBuffer;
    char* pchBuffer;
    char* pchNext;    // next byte to read from the buffer
    char* pchEndRead; // one past the last valid byte of the buffer
    char* pchEndWrite;
    LONG lBufOffset;  // file offset of the buffer's first byte
    LONG lDiskOffset; // file offset just past the buffer's valid bytes
    HMMIO hmmio;
};

// Opens a file at a Windows-form path, or a memory file described by info; null on failure, with
// the reason in info->wErrorRet when info is given.
HMMIO mmioOpenW(const char16_t* path, MMIOINFO* info, DWORD flags);
MMRESULT mmioClose(HMMIO hmmio, UINT flags);
// Bytes read (0 at the end of the file), or -1 on an error.
LONG mmioRead(HMMIO hmmio, char* buffer, LONG bytes);
// The new position, or -1.
LONG mmioSeek(HMMIO hmmio, LONG offset, int origin);
// Reads the chunk header at the current position, or with a FIND flag searches from there for
// the chunk named in ck, within parent when it is given; positions at the chunk's data.
MMRESULT mmioDescend(HMMIO hmmio, MMCKINFO* ck, const MMCKINFO* parent, UINT flags);
// Positions just past the chunk and its pad byte.
MMRESULT mmioAscend(HMMIO hmmio, MMCKINFO* ck, UINT flags);
MMRESULT mmioGetInfo(HMMIO hmmio, MMIOINFO* info, UINT flags);
// Takes back the caller's pchNext.
MMRESULT mmioSetInfo(HMMIO hmmio, const MMIOINFO* info, UINT flags);
// Refills the buffer from the caller's pchNext on (MMIO_READ). At the end of the file it
// succeeds with pchNext equal to pchEndRead.
MMRESULT mmioAdvance(HMMIO hmmio, MMIOINFO* info, UINT flags);

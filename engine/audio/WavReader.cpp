/*
 * Finds the format and sample data of a WAV source through the multimedia-file calls and hands out
 * the samples in pieces. Both ways of opening lead to OpenSource, which runs ReadFormat and then
 * Rewind; that order matters because Rewind searches from the RIFF chunk that ReadFormat recorded.
 * Rewind sets the count of remaining bytes, Read lowers it, and m_nDataSize keeps the total. A
 * failed open closes everything again.
 */
#include "engine/audio/WavReader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/LittleEndian.h"

namespace {

constexpr FOURCC kWave = mmioFOURCC('W', 'A', 'V', 'E');
constexpr FOURCC kFormat = mmioFOURCC('f', 'm', 't', ' ');
constexpr FOURCC kData = mmioFOURCC('d', 'a', 't', 'a');
// The PCM part of the record as files hold it, and the full record with its cbSize.
constexpr DWORD kPcmFormatBytes = 16;
constexpr DWORD kFormatBytes = 18;

// mmioRead may return fewer bytes at the end of the source or -1 on error; both count as failure.
bool ReadBytes(HMMIO h, uint8_t* out, LONG bytes) { return mmioRead(h, reinterpret_cast<char*>(out), bytes) == bytes; }

} // namespace

CWavReader::~CWavReader() { Close(); }

// The record was built by placement new in a raw block larger than the structure, so it is
// destroyed by hand and freed with the matching operator delete.
void CWavReader::FreeFormat()
{
    if (m_pFormat) {
        m_pFormat->~WAVEFORMATEX();
        ::operator delete(m_pFormat);
    }
    m_pFormat = nullptr;
}

const uint8_t* CWavReader::FormatExtra() const
{
    return m_pFormat ? reinterpret_cast<const uint8_t*>(m_pFormat) + sizeof(WAVEFORMATEX) : nullptr;
}

// Puts every field back to its initial value, so it can run repeatedly and a reader can be opened
// again.
RESULT CWavReader::Close()
{
    if (m_hmmio)
        mmioClose(m_hmmio, 0);
    m_hmmio = nullptr;
    FreeFormat();
    m_nDataSize = 0;
    m_ckRiff = MMCKINFO{};
    m_ckData = MMCKINFO{};
    m_bMemory = false;
    m_pMemoryStart = nullptr;
    m_nMemorySize = 0;
    return 0;
}

RESULT CWavReader::OpenSource(const char16_t* path, MMIOINFO* info)
{
    Close();
    m_hmmio = mmioOpenW(path, info, MMIO_ALLOCBUF | MMIO_READ);
    if (!m_hmmio)
        return ERR_FAILED;
    // An empty "data" chunk also counts as a failed open.
    if (ReadFormat() < 0 || Rewind() < 0 || m_ckData.cksize == 0) {
        Close();
        return ERR_FAILED;
    }
    m_nDataSize = m_ckData.cksize;
    return 0;
}

RESULT CWavReader::Open(const char16_t* path) { return OpenSource(path, nullptr); }

RESULT CWavReader::OpenFromAddress(const void* data, uint32_t size)
{
    // cchBuffer is a signed LONG, so larger sizes would turn negative.
    if (!data || size > 0x7FFFFFFFu)
        return ERR_FAILED;
    MMIOINFO info{};
    info.fccIOProc = FOURCC_MEM;
    // A memory file is only ever read.
    info.pchBuffer = const_cast<char*>(static_cast<const char*>(data));
    info.cchBuffer = static_cast<LONG>(size);
    const RESULT opened = OpenSource(nullptr, &info);
    if (opened < 0)
        return opened;
    // Set only after OpenSource, whose opening Close would wipe these fields.
    m_bMemory = true;
    m_pMemoryStart = static_cast<const uint8_t*>(data);
    m_nMemorySize = size;
    return 0;
}

RESULT CWavReader::ReadFormat()
{
    FreeFormat();
    if (!m_hmmio || mmioSeek(m_hmmio, 0, SEEK_SET) != 0)
        return ERR_FAILED;
    MMCKINFO riff{};
    if (mmioDescend(m_hmmio, &riff, nullptr, 0) != MMSYSERR_NOERROR || riff.ckid != FOURCC_RIFF ||
        riff.fccType != kWave)
        return ERR_FAILED;
    m_ckRiff = riff;

    MMCKINFO chunk{};
    chunk.ckid = kFormat;
    // MMIO_FINDCHUNK skips other chunks inside the RIFF parent until it meets the wanted one.
    if (mmioDescend(m_hmmio, &chunk, &m_ckRiff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR || chunk.cksize < kPcmFormatBytes)
        return ERR_FAILED;
    uint8_t raw[kPcmFormatBytes];
    if (!ReadBytes(m_hmmio, raw, kPcmFormatBytes))
        return ERR_FAILED;
    const WORD tag = ReadLE16(raw);
    WORD extra = 0;
    if (tag != WAVE_FORMAT_PCM) {
        // cbSize and its bytes must lie inside the chunk, not in whatever follows it.
        uint8_t size[2];
        if (chunk.cksize < kFormatBytes || !ReadBytes(m_hmmio, size, 2))
            return ERR_FAILED;
        extra = ReadLE16(size);
        // The check above guarantees at least 18 bytes, so the subtraction cannot wrap. A 50-byte
        // chunk allows up to 32 extra bytes.
        if (extra > chunk.cksize - kFormatBytes)
            return ERR_FAILED;
    }
    // Record and extra bytes share one block because users of WAVEFORMATEX expect the cbSize bytes
    // directly behind it.
    void* block = ::operator new(sizeof(WAVEFORMATEX) + extra, std::nothrow);
    if (!block)
        return ERR_OUT_OF_MEMORY;
    m_pFormat = new (block) WAVEFORMATEX{
        tag, ReadLE16(raw + 2), ReadLE32(raw + 4), ReadLE32(raw + 8), ReadLE16(raw + 12), ReadLE16(raw + 14), extra};
    uint8_t* extraBytes = reinterpret_cast<uint8_t*>(m_pFormat) + sizeof(WAVEFORMATEX);
    // On failure the partly filled record is dropped, so m_pFormat is either complete or null.
    if ((extra > 0 && !ReadBytes(m_hmmio, extraBytes, extra)) || mmioAscend(m_hmmio, &chunk, 0) != MMSYSERR_NOERROR) {
        FreeFormat();
        return ERR_FAILED;
    }
    return 0;
}

RESULT CWavReader::Rewind()
{
    if (!m_hmmio)
        return ERR_FAILED;
    // The RIFF data begins with the four-byte form type, so the first inner chunk lies 4 bytes
    // further. With RIFF at offset 0, dwDataOffset is 8 and the search starts at 12.
    if (mmioSeek(m_hmmio, static_cast<LONG>(m_ckRiff.dwDataOffset + 4), SEEK_SET) < 0)
        return ERR_FAILED;
    MMCKINFO data{};
    data.ckid = kData;
    if (mmioDescend(m_hmmio, &data, &m_ckRiff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR)
        return ERR_FAILED;
    // The header's size is only a claim: keep what the file holds.
    const LONG end = mmioSeek(m_hmmio, 0, SEEK_END);
    if (end < 0 || mmioSeek(m_hmmio, static_cast<LONG>(data.dwDataOffset), SEEK_SET) < 0)
        return ERR_FAILED;
    // If the header claims 1000 bytes from offset 44 but the source ends at 544, only 500 are
    // kept.
    const uint64_t held = static_cast<uint64_t>(end) - data.dwDataOffset;
    const uint64_t size = std::min<uint64_t>(data.cksize, held);
    if (size > DSBSIZE_MAX)
        return ERR_FAILED;
    data.cksize = static_cast<DWORD>(size);
    m_ckData = data;
    return 0;
}

RESULT CWavReader::Read(uint8_t* buffer, uint32_t size, uint32_t* read)
{
    if (read)
        *read = 0;
    if (!m_hmmio || (!buffer && size > 0))
        return ERR_FAILED;
    // Asking for more than remains is no error. Once all data is read, a call returns 0 with a
    // count of 0, so callers that loop must test the count.
    const uint32_t wanted = std::min(size, static_cast<uint32_t>(m_ckData.cksize));
    MMIOINFO info{};
    if (mmioGetInfo(m_hmmio, &info, 0) != MMSYSERR_NOERROR)
        return ERR_FAILED;
    uint32_t copied = 0;
    bool ended = false;
    while (copied < wanted) {
        // An empty I/O buffer is refilled by mmioAdvance; if it is still empty afterwards, the
        // source has ended before the promised size.
        if (info.pchNext == info.pchEndRead &&
            (mmioAdvance(m_hmmio, &info, MMIO_READ) != MMSYSERR_NOERROR || info.pchNext == info.pchEndRead)) {
            ended = true;
            break;
        }
        const auto held = static_cast<uint32_t>(info.pchEndRead - info.pchNext);
        // With 5000 bytes wanted and 3000 buffered, this pass copies 3000 and the next refills the
        // buffer for the rest.
        const uint32_t part = std::min(wanted - copied, held);
        std::memcpy(buffer + copied, info.pchNext, part);
        info.pchNext += part;
        copied += part;
    }
    // Hands the moved read pointer back to the file handle; without this the next Read would
    // deliver the same bytes again.
    mmioSetInfo(m_hmmio, &info, 0);
    m_ckData.cksize -= copied;
    if (read)
        *read = copied;
    return ended ? ERR_FAILED : 0;
}

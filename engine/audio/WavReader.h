// Reads a RIFF/WAVE source through the multimedia-file calls: the format record of the "fmt "
// chunk, then the bytes of the "data" chunk.
//
// Sizes come from the file, so they are bounded before use: the extra format bytes by the "fmt "
// chunk, and the data by the bytes the file really holds (at most DSBSIZE_MAX).
#pragma once

#include <cstdint>

#include "core/Result.h"
#include "core/WorldObject.h"
#include "platform/dsound/DSound.h"
#include "platform/dsound/MMIO.h"

class CWavReader : public CWorldObject {
public:
    explicit CWavReader(WorldData* worldData) : CWorldObject(worldData) {}
    // Callers Close first; whatever is still open is closed here all the same.
    ~CWavReader() override;
    CWavReader(const CWavReader&) = delete;
    CWavReader& operator=(const CWavReader&) = delete;

    virtual RESULT Init() { return 0; }
    virtual RESULT Close();
    // A WAV file held in memory (not copied: the block must outlive the reader).
    virtual RESULT OpenFromAddress(const void* data, uint32_t size);
    virtual RESULT Reserved() { return ERR_FAILED; }
    virtual RESULT Open(const char16_t* path);
    // Up to size bytes of what is left of the data: 0 with *read set, or ERR_FAILED when the
    // source ends early (*read then counts what was copied).
    virtual RESULT Read(uint8_t* buffer, uint32_t size, uint32_t* read);

    // Back to the first data byte.
    RESULT Rewind();
    RESULT ReadFormat();

    // Extra bytes of a non-PCM format (m_pFormat->cbSize of them).
    const uint8_t* FormatExtra() const;

    WAVEFORMATEX* m_pFormat = nullptr; // with its extra bytes behind it
    HMMIO m_hmmio = nullptr;
    MMCKINFO m_ckRiff{};
    MMCKINFO m_ckData{}; // cksize counts down as the data is read
    uint32_t m_nDataSize = 0;
    bool m_bMemory = false;
    const uint8_t* m_pMemoryStart = nullptr;
    uint32_t m_nMemorySize = 0;

private:
    RESULT OpenSource(const char16_t* path, MMIOINFO* info);
    void FreeFormat();
};

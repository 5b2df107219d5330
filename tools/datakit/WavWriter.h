// Writes RIFF/WAVE sound files: "RIFF", its size and "WAVE", then chunks back to back, each a
// four-character id, a 32-bit little-endian size, the data and a pad byte after odd sizes.
//
// The "fmt " chunk holds the 16-byte PCM record (tag, channels, rate, bytes per second, block
// align, bits per sample); other tags add a 16-bit cbSize and that many extra bytes. The "data"
// chunk holds interleaved samples: 8-bit unsigned (0x80 is silence) or 16-bit signed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct WavFormat {
    uint16_t formatTag = 1;
    uint16_t channels = 2;
    uint32_t samplesPerSec = 44100;
    uint32_t avgBytesPerSec = 176400;
    uint16_t blockAlign = 4;
    uint16_t bitsPerSample = 16;
    std::vector<uint8_t> extra; // written after cbSize for tags other than PCM

    // A consistent PCM format.
    static WavFormat Pcm(uint16_t channels, uint32_t samplesPerSec, uint16_t bitsPerSample);
};

class WavWriter {
public:
    explicit WavWriter(WavFormat format);

    void SetData(std::vector<uint8_t> bytes);
    // 16-bit samples, interleaved when there are two channels.
    void SetSamples16(const std::vector<int16_t>& samples);
    // A chunk of another kind ("LIST" and so on), written between "fmt " and "data".
    void AddChunk(std::string_view id, std::vector<uint8_t> bytes);
    // "data" first, then the other chunks, then "fmt ".
    void SetDataFirst(bool dataFirst) { m_bDataFirst = dataFirst; }

    // The file bytes; false with a message when a size does not fit its field.
    bool Build(std::vector<uint8_t>& file, std::string& error) const;
    // Builds and saves the file atomically at a Windows-form path.
    bool WriteFile(const std::u16string& path, std::string& error) const;

    // The data of the "fmt " chunk for a format.
    static std::vector<uint8_t> FormatChunkData(const WavFormat& format);
    // Appends one chunk with its pad byte, exactly as given.
    static void AppendChunk(std::vector<uint8_t>& out, std::string_view id, const std::vector<uint8_t>& bytes);

private:
    struct Chunk {
        std::string id;
        std::vector<uint8_t> bytes;
    };

    WavFormat m_Format;
    std::vector<uint8_t> m_Data;
    std::vector<Chunk> m_Chunks;
    bool m_bDataFirst = false;
};

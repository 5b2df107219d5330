/*
 * Collects a format, sample data and further chunks, and joins them into a RIFF/WAVE file. The
 * setters only store their input; Build checks it, works out the total size and then writes the
 * chunks in the chosen order. WriteFile calls Build before it opens anything, so refused input
 * never touches the disk. FormatChunkData and AppendChunk are static and can also be used without
 * a writer.
 */
#include "tools/datakit/WavWriter.h"

#include "core/LittleEndian.h"
#include "core/PackerFile.h"
#include "core/Stream.h"

namespace {

// The largest value of a 32-bit size field; sizes are summed in 64 bits so that the comparison
// sees the true total.
constexpr uint64_t kMaxField = 0xFFFFFFFFu;

// Always writes four bytes: a shorter id is filled up with spaces and a longer one is cut.
void AppendId(std::vector<uint8_t>& out, std::string_view id)
{
    for (size_t i = 0; i < 4; ++i)
        out.push_back(i < id.size() ? static_cast<uint8_t>(id[i]) : static_cast<uint8_t>(' '));
}

// The space a chunk takes in the file: 8 bytes of id and size, the data and the pad byte. 4 data
// bytes take 12 and 5 take 14.
uint64_t ChunkBytes(uint64_t size) { return 8 + size + (size & 1); }

} // namespace

WavFormat WavFormat::Pcm(uint16_t channels, uint32_t samplesPerSec, uint16_t bitsPerSample)
{
    WavFormat format;
    format.formatTag = 1;
    format.channels = channels;
    format.samplesPerSec = samplesPerSec;
    format.bitsPerSample = bitsPerSample;
    // One sample for every channel: 2 channels of 16 bits give 4 bytes, and at 44100 a second the
    // rate below is 176400.
    format.blockAlign = static_cast<uint16_t>(channels * (bitsPerSample / 8));
    format.avgBytesPerSec = samplesPerSec * format.blockAlign;
    return format;
}

WavWriter::WavWriter(WavFormat format) : m_Format(std::move(format)) {}

void WavWriter::SetData(std::vector<uint8_t> bytes) { m_Data = std::move(bytes); }

void WavWriter::SetSamples16(const std::vector<int16_t>& samples)
{
    // Replaces earlier data, as SetData does. The cast below keeps the two's complement bits, so
    // -2 is stored as FE FF.
    m_Data.clear();
    m_Data.reserve(samples.size() * 2);
    for (const int16_t sample : samples)
        AppendLE16(m_Data, static_cast<uint16_t>(sample));
}

void WavWriter::AddChunk(std::string_view id, std::vector<uint8_t> bytes)
{
    m_Chunks.push_back({std::string(id), std::move(bytes)});
}

std::vector<uint8_t> WavWriter::FormatChunkData(const WavFormat& format)
{
    std::vector<uint8_t> out;
    AppendLE16(out, format.formatTag);
    AppendLE16(out, format.channels);
    AppendLE32(out, format.samplesPerSec);
    AppendLE32(out, format.avgBytesPerSec);
    AppendLE16(out, format.blockAlign);
    AppendLE16(out, format.bitsPerSample);
    // For tag 1 the extra bytes are ignored and the record stays at 16 bytes; other tags give 18
    // plus the extra bytes.
    if (format.formatTag != 1) {
        AppendLE16(out, static_cast<uint16_t>(format.extra.size()));
        out.insert(out.end(), format.extra.begin(), format.extra.end());
    }
    return out;
}

void WavWriter::AppendChunk(std::vector<uint8_t>& out, std::string_view id, const std::vector<uint8_t>& bytes)
{
    AppendId(out, id);
    // The size counts the data alone; the pad byte added below is left out of it.
    AppendLE32(out, static_cast<uint32_t>(bytes.size()));
    out.insert(out.end(), bytes.begin(), bytes.end());
    if (bytes.size() & 1)
        out.push_back(0);
}

bool WavWriter::Build(std::vector<uint8_t>& file, std::string& error) const
{
    if (m_Format.formatTag != 1 && m_Format.extra.size() > 0xFFFF) {
        error = "the extra format bytes do not fit cbSize";
        return false;
    }
    // Checked here because AppendId would cut or fill a wrong id without a message.
    for (const Chunk& chunk : m_Chunks) {
        if (chunk.id.size() != 4) {
            error = "chunk id \"" + chunk.id + "\" is not four characters";
            return false;
        }
    }
    const std::vector<uint8_t> format = FormatChunkData(m_Format);
    // Counts "WAVE" and all chunks, but not the 8 bytes of "RIFF" and the size itself. PCM with 4
    // data bytes gives 4 + 24 + 12 = 40, in a file of 48 bytes.
    uint64_t riffSize = 4 + ChunkBytes(format.size()) + ChunkBytes(m_Data.size());
    for (const Chunk& chunk : m_Chunks)
        riffSize += ChunkBytes(chunk.bytes.size());
    if (riffSize > kMaxField) {
        error = "the sound is too large for a RIFF file";
        return false;
    }

    // The caller's vector is cleared only after all checks, so a refusal leaves it as it was.
    file.clear();
    file.reserve(static_cast<size_t>(riffSize) + 8);
    AppendId(file, "RIFF");
    AppendLE32(file, static_cast<uint32_t>(riffSize));
    AppendId(file, "WAVE");
    if (m_bDataFirst)
        AppendChunk(file, "data", m_Data);
    else
        AppendChunk(file, "fmt ", format);
    for (const Chunk& chunk : m_Chunks)
        AppendChunk(file, chunk.id, chunk.bytes);
    if (m_bDataFirst)
        AppendChunk(file, "fmt ", format);
    else
        AppendChunk(file, "data", m_Data);
    return true;
}

bool WavWriter::WriteFile(const std::u16string& path, std::string& error) const
{
    std::vector<uint8_t> file;
    if (!Build(file, error))
        return false;
    if (path.empty() || path.size() >= MAX_PATH_CHARS) {
        error = "the sound path is empty or longer than 259 characters";
        return false;
    }
    CDiskFileStream stream(STREAM_WRITE, path.c_str());
    if (Failed(stream.Open())) {
        error = "cannot create the sound file";
        return false;
    }
    const bool written = stream.Write(file.data(), 1, file.size());
    // Close stands first in the condition so that it runs even after a failed write.
    if (Failed(stream.Close()) || !written) {
        error = "cannot write the sound file";
        return false;
    }
    return true;
}

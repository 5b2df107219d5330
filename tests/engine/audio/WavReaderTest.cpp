/*
 * Feeds CWavReader bytes that are well formed, oddly laid out or damaged, and checks what it
 * accepts and what it hands back. Each table row has a function that makes the bytes, says whether
 * opening succeeds and, if it does, gives the format and data expected. Every row runs once
 * through a file and once through memory, so both ways in have to agree. Separate tests cover the
 * read position and the largest data size.
 */
#include "engine/audio/WavReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/LittleEndian.h"
#include "tests/support/TempFolder.h"
#include "tools/datakit/WavWriter.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Build(const WavWriter& writer)
{
    Bytes out;
    std::string error;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and so works only in void
    // functions.
    EXPECT_TRUE(writer.Build(out, error)) << error;
    return out;
}

// A RIFF/WAVE file of exactly these chunks.
Bytes Riff(const std::vector<std::pair<std::string, Bytes>>& chunks)
{
    Bytes body;
    for (const auto& [id, bytes] : chunks)
        WavWriter::AppendChunk(body, id, bytes);
    Bytes out = {'R', 'I', 'F', 'F'};
    // The RIFF size counts what follows it: the four letters of WAVE plus all the chunks.
    AppendLE32(out, static_cast<uint32_t>(4 + body.size()));
    out.insert(out.end(), {'W', 'A', 'V', 'E'});
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes Format(uint16_t tag, uint16_t channels, uint16_t bits)
{
    WavFormat f = WavFormat::Pcm(channels, 22050, bits);
    // Only the tag changes, so a format with another tag still has the block size and byte rate of
    // PCM.
    f.formatTag = tag;
    return WavWriter::FormatChunkData(f);
}

// The samples 1, -1, 2, -2 as 16-bit little-endian values, the same ones Canonical writes.
const Bytes kSamples = {1, 0, 0xFF, 0xFF, 2, 0, 0xFE, 0xFF};

// The header takes 44 bytes: 12 for RIFF and WAVE, 24 for the format chunk and 8 for the data
// header. The cases that cut or patch these bytes count on that, with the data size at offset 40.
Bytes Canonical()
{
    WavWriter writer(WavFormat::Pcm(2, 44100, 16));
    writer.SetSamples16({1, -1, 2, -2});
    return Build(writer);
}

// The defaults describe Canonical, so a row names only what differs. They copy kSamples, which
// therefore has to be defined above the table.
struct ReaderCase {
    const char* name;
    Bytes (*make)();
    bool opens;
    uint16_t tag = 1;
    uint16_t channels = 2;
    uint32_t rate = 44100;
    uint16_t bits = 16;
    Bytes data = kSamples; // what Read gives
    Bytes extra = {};      // extra format bytes
};

// clang-format off
const ReaderCase kCases[] = {
    {"Canonical", &Canonical, true},
    // Typed from the layout, so that a mistake shared by the writer and the reader shows.
    {"HandTypedHeader",
     [] {
         // The RIFF size is 36 + 8 = 44. The rate bytes 0x22, 0x56 are 22050, and 0x44, 0xAC are
         // 44100 bytes a second, two for each mono frame.
         return Bytes{'R', 'I', 'F', 'F', 44, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                      1,   0,   1,   0,   0x22, 0x56, 0, 0, 0x44, 0xAC, 0, 0, 2, 0, 16, 0, 'd', 'a', 't', 'a',
                      8,   0,   0,   0,   1,    0,    0xFF, 0xFF, 2, 0, 0xFE, 0xFF};
     },
     true, 1, 1, 22050, 16},
    {"OddChunkBeforeDataIsSkippedWithItsPad",
     [] {
         WavWriter writer(WavFormat::Pcm(2, 44100, 16));
         writer.SetSamples16({1, -1, 2, -2});
         // Three bytes of content are followed by a pad byte. A reader that skipped only three
         // would look for the next chunk one byte too early.
         writer.AddChunk("LIST", {'I', 'N', 'F'});
         return Build(writer);
     },
     true},
    {"DataBeforeFormat",
     [] {
         WavWriter writer(WavFormat::Pcm(2, 44100, 16));
         writer.SetSamples16({1, -1, 2, -2});
         // The reader has to remember where the data was, go on to find the format, and come back.
         writer.SetDataFirst(true);
         return Build(writer);
     },
     true},
    {"FormatChunkLongerThanPcm",
     [] {
         Bytes format = Format(1, 1, 8);
         // Makes the chunk 20 bytes long. The four bytes beyond the PCM fields are passed over,
         // and none are given back as extra.
         format.insert(format.end(), {0, 0, 7, 7});
         return Riff({{"fmt ", format}, {"data", kSamples}});
     },
     true, 1, 1, 22050, 8},
    {"NotPcmWithItsExtraBytes",
     [] {
         WavFormat format = WavFormat::Pcm(1, 22050, 16);
         format.formatTag = 2;
         format.extra = {9, 8, 7};
         WavWriter writer(format);
         writer.SetData(kSamples);
         return Build(writer);
     },
     true, 2, 1, 22050, 16, kSamples, {9, 8, 7}},
    {"CbSizeBeyondTheFormatChunk",
     [] {
         Bytes format = Format(2, 1, 16);
         WriteLE16(format.data() + 16, 8); // eight extra bytes claimed, none in the chunk
         return Riff({{"fmt ", format}, {"data", kSamples}});
     },
     false},
    {"NotPcmWithoutRoomForCbSize",
     [] {
         Bytes format = Format(2, 1, 16);
         // Sixteen bytes are enough for PCM, but any other tag also needs the two-byte count of
         // extra bytes.
         format.resize(16);
         return Riff({{"fmt ", format}, {"data", kSamples}});
     },
     false},
    {"FormatOfFourteenBytes",
     [] {
         Bytes format = Format(1, 1, 16);
         // Ends just before the bits per sample, so even PCM cannot be read from it.
         format.resize(14);
         return Riff({{"fmt ", format}, {"data", kSamples}});
     },
     false},
    {"EmptyData", [] { return Riff({{"fmt ", Format(1, 1, 16)}, {"data", {}}}); }, false},
    {"NoData", [] { return Riff({{"fmt ", Format(1, 1, 16)}}); }, false},
    {"NoFormat", [] { return Riff({{"data", kSamples}}); }, false},
    {"NotRiff",
     [] {
         Bytes bytes = Canonical();
         bytes[3] = 'X';
         return bytes;
     },
     false},
    {"NotWave",
     [] {
         Bytes bytes = Canonical();
         bytes[8] = 'A';
         return bytes;
     },
     false},
    {"CutInsideTheFormat",
     [] {
         Bytes bytes = Canonical();
         // Keeps 10 of the format's 16 bytes, which start at offset 20.
         bytes.resize(30);
         return bytes;
     },
     false},
    {"CutInsideTheDataHeader",
     [] {
         Bytes bytes = Canonical();
         // Keeps the data chunk's name but not its size.
         bytes.resize(40);
         return bytes;
     },
     false},
    {"DataClaimingNearlyFourGigabytesKeepsWhatTheFileHolds",
     [] {
         Bytes bytes = Canonical();
         // Added to the data's offset of 44, this size would wrap round in 32 bits to 28, so the
         // comparison with the file's length must not overflow.
         WriteLE32(bytes.data() + 40, 0xFFFFFFF0u);
         return bytes;
     },
     true},
    {"DataCutShortKeepsWhatIsThere",
     [] {
         Bytes bytes = Canonical();
         bytes.resize(bytes.size() - 3);
         // The 5 bytes left are not rounded down to whole 4-byte frames.
         return bytes;
     },
     true, 1, 2, 44100, 16, Bytes(kSamples.begin(), kSamples.end() - 3)},
};
// clang-format on

void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }

// Each case is read from a file and from memory.
class WavReaderTest : public ::testing::TestWithParam<std::tuple<ReaderCase, bool>> {
protected:
    RESULT Open(const Bytes& bytes)
    {
        // Kept in a member because the reader goes on reading from this address after Open
        // returns.
        m_bytes = bytes;
        if (std::get<1>(GetParam()))
            return m_reader.OpenFromAddress(m_bytes.data(), static_cast<uint32_t>(m_bytes.size()));
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the reader opens the file.
        std::ofstream((m_folder.Path() / "sound.wav").string(), std::ios::binary)
            .write(reinterpret_cast<const char*>(m_bytes.data()), static_cast<std::streamsize>(m_bytes.size()));
        return m_reader.Open(m_folder.WindowsPath("sound.wav").c_str());
    }

    TempFolder m_folder;
    Bytes m_bytes;
    // Declared last so that it is destroyed first, while the bytes and the folder it reads from
    // still exist.
    CWavReader m_reader{nullptr};
};

TEST_P(WavReaderTest, Reads)
{
    const ReaderCase& c = std::get<0>(GetParam());
    const RESULT opened = Open(c.make());
    if (!c.opens) {
        EXPECT_EQ(opened, ERR_FAILED);
        // A refused file leaves nothing behind in the reader: neither a format nor an open handle.
        EXPECT_EQ(m_reader.m_pFormat, nullptr);
        EXPECT_EQ(m_reader.m_hmmio, nullptr);
        return;
    }
    ASSERT_EQ(opened, 0);
    ASSERT_NE(m_reader.m_pFormat, nullptr);
    const WAVEFORMATEX& f = *m_reader.m_pFormat;
    EXPECT_EQ(f.wFormatTag, c.tag);
    EXPECT_EQ(f.nChannels, c.channels);
    EXPECT_EQ(f.nSamplesPerSec, c.rate);
    EXPECT_EQ(f.wBitsPerSample, c.bits);
    EXPECT_EQ(f.cbSize, c.extra.size());
    EXPECT_EQ(Bytes(m_reader.FormatExtra(), m_reader.FormatExtra() + f.cbSize), c.extra);
    EXPECT_EQ(m_reader.m_nDataSize, c.data.size());

    // Four bytes more than there is data, so Read has to stop at the end, report the smaller count
    // and still succeed.
    Bytes read(c.data.size() + 4, 0xAA);
    uint32_t got = 0;
    ASSERT_EQ(m_reader.Read(read.data(), static_cast<uint32_t>(read.size()), &got), 0);
    EXPECT_EQ(got, c.data.size());
    read.resize(got);
    EXPECT_EQ(read, c.data);
    m_reader.Close();
}

INSTANTIATE_TEST_SUITE_P(Cases, WavReaderTest, ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<ReaderCase, bool>>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_Memory" : "_File");
                         });

TEST(WavReader, ReadCountsDownAndRewindStartsAgain)
{
    TempFolder folder;
    WavWriter writer(WavFormat::Pcm(1, 44100, 8));
    writer.SetData({10, 20, 30, 40, 50});
    writer.AddChunk("LIST", {1, 2, 3});
    std::string error;
    ASSERT_TRUE(writer.WriteFile(folder.WindowsPath("ramp.wav"), error)) << error;
    CWavReader reader(nullptr);
    ASSERT_EQ(reader.Open(folder.WindowsPath("ramp.wav").c_str()), 0);
    uint8_t part[3] = {};
    uint32_t got = 0;
    ASSERT_EQ(reader.Read(part, 3, &got), 0);
    EXPECT_EQ(got, 3u);
    EXPECT_EQ(Bytes(part, part + 3), (Bytes{10, 20, 30}));
    ASSERT_EQ(reader.Read(part, 3, &got), 0);
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(Bytes(part, part + 2), (Bytes{40, 50}));
    ASSERT_EQ(reader.Read(part, 3, &got), 0);
    // Reading at the end is not an error: the five bytes come as 3, 2 and then 0, with success
    // each time.
    EXPECT_EQ(got, 0u);
    ASSERT_EQ(reader.Rewind(), 0);
    ASSERT_EQ(reader.Read(part, 1, &got), 0);
    EXPECT_EQ(part[0], 10);
    reader.Close();
    EXPECT_EQ(reader.Read(part, 1, &got), ERR_FAILED);
    EXPECT_EQ(reader.Open(folder.WindowsPath("missing.wav").c_str()), ERR_FAILED);
}

TEST(WavReader, DataLargerThanABufferCanHoldIsRefused)
{
    // A sparse file: the header is real, the data is a hole that is never read.
    TempFolder folder;
    WavWriter writer(WavFormat::Pcm(1, 44100, 8));
    // Without data the writer gives the bare header, and the size in it is patched below.
    writer.SetData({});
    Bytes header;
    std::string error;
    ASSERT_TRUE(writer.Build(header, error));
    // One byte more than DirectSound's largest buffer, 0x0FFFFFFF bytes.
    const uint32_t dataBytes = 0x10000000u;
    WriteLE32(header.data() + 40, dataBytes);
    const auto path = folder.Path() / "huge.wav";
    std::ofstream(path.string(), std::ios::binary)
        .write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    std::filesystem::resize_file(path, header.size() + dataBytes);
    CWavReader reader(nullptr);
    EXPECT_EQ(reader.Open(folder.WindowsPath("huge.wav").c_str()), ERR_FAILED);

    // The header still claims the full size, but the file now holds one byte less. The size that
    // counts is what is really there, so this one opens.
    std::filesystem::resize_file(path, header.size() + dataBytes - 1);
    ASSERT_EQ(reader.Open(folder.WindowsPath("huge.wav").c_str()), 0);
    EXPECT_EQ(reader.m_nDataSize, dataBytes - 1);
    reader.Close();
}

} // namespace

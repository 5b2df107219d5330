/*
 * Checks the WAV files that WavWriter builds from a format, samples and extra chunks against bytes
 * typed by hand, and that a bad chunk name makes Build fail.
 */
#include "tools/datakit/WavWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Build(const WavWriter& writer)
{
    Bytes out;
    std::string error;
    // An EXPECT, since a gtest ASSERT can't be used in a function that returns a value.
    EXPECT_TRUE(writer.Build(out, error)) << error;
    return out;
}

TEST(WavWriter, WritesTheCanonicalHeader)
{
    WavWriter writer(WavFormat::Pcm(2, 22050, 16));
    writer.SetSamples16({1, -1, 0x1234, -2});
    // Typed from the layout: 44 bytes of header, then the samples little-endian.
    const Bytes expected = {'R', 'I', 'F', 'F', 44, 0, 0,    0,    'W', 'A', 'V',  'E',  'f',  'm',  't',  ' ', 16, 0,
                            0,   0,   1,   0,   2,  0, 0x22, 0x56, 0,   0,   0x88, 0x58, 0x01, 0,    4,    0,   16, 0,
                            'd', 'a', 't', 'a', 8,  0, 0,    0,    1,   0,   0xFF, 0xFF, 0x34, 0x12, 0xFE, 0xFF};
    EXPECT_EQ(Build(writer), expected);
}

TEST(WavWriter, PadsOddChunksAndKeepsTheChosenOrder)
{
    WavFormat format = WavFormat::Pcm(1, 8000, 8);
    format.formatTag = 3;
    format.extra = {0xAB};
    WavWriter writer(format);
    writer.SetData({0x80, 0x81, 0x82});
    writer.AddChunk("LIST", {'x'});
    writer.SetDataFirst(true);
    // A chunk's size leaves out its pad byte, but the RIFF size counts it: 4 + 12 + 10 + 28 = 54.
    // The fmt size of 19 is 16, a 2-byte length and the one extra byte.
    const Bytes expected = {'R', 'I', 'F',  'F',  54,   0,    0,    0, 'W', 'A', 'V', 'E', 'd',  'a', 't',  'a',
                            3,   0,   0,    0,    0x80, 0x81, 0x82, 0, 'L', 'I', 'S', 'T', 1,    0,   0,    0,
                            'x', 0,   'f',  'm',  't',  ' ',  19,   0, 0,   0,   3,   0,   1,    0,   0x40, 0x1F,
                            0,   0,   0x40, 0x1F, 0,    0,    1,    0, 8,   0,   1,   0,   0xAB, 0};
    EXPECT_EQ(Build(writer), expected);

    WavWriter bad(WavFormat::Pcm(1, 8000, 8));
    // AddChunk reports nothing here; the name's length comes out as an error in Build.
    bad.AddChunk("LONGER", {});
    Bytes out;
    std::string error;
    EXPECT_FALSE(bad.Build(out, error));
    EXPECT_NE(error.find("four"), std::string::npos) << error;
}

} // namespace

/*
 * Runs the multimedia I/O calls over small RIFF files built byte by byte, so each expected offset
 * can be worked out by hand. Append32 and Chunk assemble the bytes, Sample joins them into one
 * reference file, and the fixture's Open hands them to mmioOpenW as a disk file or as a memory
 * buffer, chosen by the test parameter. The cases then descend, ascend, seek and read through the
 * returned handle, which the fixture keeps and closes in TearDown. A case that opens twice must
 * close the first handle itself, since Open overwrites the stored one.
 */
#include "platform/dsound/MMIO.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

namespace {

// RIFF sizes are little-endian, so the low byte goes first whatever the host's byte order: 42
// becomes 2A 00 00 00.
void Append32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The size in the header is given apart from the payload so that a case can write a header that
// lies. The pad byte follows the real payload length, not the claimed size, and is not counted in
// the header: "abc" gives size 3 but takes 8 + 3 + 1 = 12 bytes.
void Chunk(std::vector<uint8_t>& out, const char* id, const std::string& payload, uint32_t size)
{
    out.insert(out.end(), id, id + 4);
    Append32(out, size);
    out.insert(out.end(), payload.begin(), payload.end());
    if (payload.size() & 1)
        out.push_back(0);
}

void Chunk(std::vector<uint8_t>& out, const char* id, const std::string& payload)
{
    Chunk(out, id, payload, static_cast<uint32_t>(payload.size()));
}

// RIFF WAVE { LIST(3, padded) fmt (4) data(5, padded) }, then a chunk past the RIFF's end.
std::vector<uint8_t> Sample()
{
    std::vector<uint8_t> body;
    Chunk(body, "LIST", "abc");
    Chunk(body, "fmt ", "wxyz");
    Chunk(body, "data", "12345");
    std::vector<uint8_t> file = {'R', 'I', 'F', 'F'};
    // The RIFF size covers the four-byte form type and the sub-chunks but not its own 8-byte
    // header. The body is 12 + 12 + 14 = 38 bytes, so the size is 42 and the RIFF ends at offset
    // 50. The "junk" chunk then fills 50 to 59, making the file 60 bytes long.
    Append32(file, static_cast<uint32_t>(4 + body.size()));
    file.insert(file.end(), {'W', 'A', 'V', 'E'});
    file.insert(file.end(), body.begin(), body.end());
    Chunk(file, "junk", "zz");
    return file;
}

// Each case runs on a disk file and on a memory file of the same bytes.
class MmioTest : public ::testing::TestWithParam<bool> {
protected:
    HMMIO Open(const std::vector<uint8_t>& bytes, LONG bufferSize = 0)
    {
        // The memory variant passes a pointer into this member, not into the argument, so the
        // buffer lives as long as the fixture even when the caller passed a temporary.
        m_bytes = bytes;
        MMIOINFO info{};
        if (GetParam()) {
            info.fccIOProc = FOURCC_MEM;
            info.pchBuffer = reinterpret_cast<char*>(m_bytes.data());
            info.cchBuffer = static_cast<LONG>(m_bytes.size());
            m_hmmio = mmioOpenW(nullptr, &info, MMIO_READ);
        } else {
            const std::string path = (m_folder.Path() / "sample.wav").string();
            // The stream is a temporary, destroyed at the end of this statement, so the bytes are
            // flushed and the file closed before mmioOpenW reads it.
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            info.cchBuffer = bufferSize;
            m_hmmio = mmioOpenW(m_folder.WindowsPath("sample.wav").c_str(), &info, MMIO_ALLOCBUF | MMIO_READ);
        }
        // The fatal ASSERT macros need a function returning void, so a failed open is only
        // recorded here and the null handle still goes back to the caller.
        EXPECT_NE(m_hmmio, nullptr);
        return m_hmmio;
    }
    void TearDown() override
    {
        if (m_hmmio)
            mmioClose(m_hmmio, 0);
    }

    TempFolder m_folder;
    std::vector<uint8_t> m_bytes;
    HMMIO m_hmmio = nullptr;
};

TEST_P(MmioTest, FindsChunksPastPaddedOnesAndAscendsPastThePad)
{
    HMMIO h = Open(Sample());
    MMCKINFO riff{};
    ASSERT_EQ(mmioDescend(h, &riff, nullptr, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(riff.ckid, FOURCC_RIFF);
    EXPECT_EQ(riff.fccType, mmioFOURCC('W', 'A', 'V', 'E'));
    // For a RIFF chunk the data offset points at the form type, at 8, while the descend leaves the
    // position behind it, at 12, where the first sub-chunk header starts.
    EXPECT_EQ(riff.dwDataOffset, 8u);
    EXPECT_EQ(mmioSeek(h, 0, SEEK_CUR), 12);

    MMCKINFO data{};
    data.ckid = mmioFOURCC('d', 'a', 't', 'a');
    ASSERT_EQ(mmioDescend(h, &data, &riff, MMIO_FINDCHUNK), MMSYSERR_NOERROR);
    // 12 + LIST (8 + 3 + pad) + fmt (8 + 4) + 8
    EXPECT_EQ(data.dwDataOffset, 44u);
    EXPECT_EQ(data.cksize, 5u);
    char text[6] = {};
    ASSERT_EQ(mmioRead(h, text, 5), 5);
    EXPECT_STREQ(text, "12345");
    // The data ends at 44 + 5 = 49. Ascending must also skip the pad byte, so the position becomes
    // 50.
    ASSERT_EQ(mmioAscend(h, &data, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(mmioSeek(h, 0, SEEK_CUR), 50);

    // Back to the first sub-chunk: "fmt " is found behind the LIST.
    ASSERT_EQ(mmioSeek(h, static_cast<LONG>(riff.dwDataOffset + 4), SEEK_SET), 12);
    MMCKINFO format{};
    format.ckid = mmioFOURCC('f', 'm', 't', ' ');
    ASSERT_EQ(mmioDescend(h, &format, &riff, MMIO_FINDCHUNK), MMSYSERR_NOERROR);
    EXPECT_EQ(format.dwDataOffset, 32u);
}

TEST_P(MmioTest, SearchesEndAtTheParentAndAtTheFile)
{
    HMMIO h = Open(Sample());
    MMCKINFO riff{};
    ASSERT_EQ(mmioDescend(h, &riff, nullptr, 0), MMSYSERR_NOERROR);
    MMCKINFO junk{};
    junk.ckid = mmioFOURCC('j', 'u', 'n', 'k');
    // The "junk" chunk does exist at offset 50, but the RIFF ends there, so a search bounded by
    // the parent must not see it.
    EXPECT_EQ(mmioDescend(h, &junk, &riff, MMIO_FINDCHUNK), MMIOERR_CHUNKNOTFOUND);

    // A chunk claiming nearly 4 GB ends the search instead of sending it past the file.
    std::vector<uint8_t> bytes = {'R', 'I', 'F', 'F'};
    Append32(bytes, 0xFFFFFFF0u);
    bytes.insert(bytes.end(), {'W', 'A', 'V', 'E'});
    // The data of "big " starts at 20, and 20 + 0xFFFFFFF0 wraps to 4 in 32 bits, which would send
    // a careless search back into the file. The real "data" chunk at offset 22 lies inside the
    // claimed range, so it must not be found either.
    Chunk(bytes, "big ", "xx", 0xFFFFFFF0u);
    Chunk(bytes, "data", "12");
    mmioClose(m_hmmio, 0);
    h = Open(bytes);
    ASSERT_EQ(mmioDescend(h, &riff, nullptr, 0), MMSYSERR_NOERROR);
    MMCKINFO data{};
    data.ckid = mmioFOURCC('d', 'a', 't', 'a');
    EXPECT_EQ(mmioDescend(h, &data, &riff, MMIO_FINDCHUNK), MMIOERR_CHUNKNOTFOUND);

    // A header cut short is no chunk either.
    mmioClose(m_hmmio, 0);
    // Six bytes hold the id but only half of the size field, and a chunk header needs eight.
    h = Open({'R', 'I', 'F', 'F', 4, 0});
    EXPECT_EQ(mmioDescend(h, &riff, nullptr, 0), MMIOERR_CHUNKNOTFOUND);
}

TEST_P(MmioTest, DirectBufferReadsGiveEveryByteAndStopAtTheEnd)
{
    const std::vector<uint8_t> bytes = Sample();
    // The five-byte buffer makes the disk variant refill many times over the 57 bytes read. Open
    // ignores the size for the memory variant.
    HMMIO h = Open(bytes, 5);
    ASSERT_EQ(mmioSeek(h, 3, SEEK_SET), 3);
    MMIOINFO info{};
    ASSERT_EQ(mmioGetInfo(h, &info, 0), MMSYSERR_NOERROR);
    std::vector<uint8_t> read;
    for (;;) {
        // An empty window does not yet mean the end of the file. The end is reached when it is
        // still empty after mmioAdvance, which reports success even then.
        if (info.pchNext == info.pchEndRead) {
            ASSERT_EQ(mmioAdvance(h, &info, MMIO_READ), MMSYSERR_NOERROR);
            if (info.pchNext == info.pchEndRead)
                break;
        }
        read.push_back(static_cast<uint8_t>(*info.pchNext++));
        if (read.size() == 10) {
            // Handing the cursor back and taking it again changes nothing.
            ASSERT_EQ(mmioSetInfo(h, &info, 0), MMSYSERR_NOERROR);
            // The start at 3 plus ten bytes taken straight from the buffer gives 13, so
            // mmioSetInfo must have passed the moved pchNext back to the handle.
            EXPECT_EQ(mmioSeek(h, 0, SEEK_CUR), 13);
            ASSERT_EQ(mmioGetInfo(h, &info, 0), MMSYSERR_NOERROR);
        }
    }
    EXPECT_EQ(read, std::vector<uint8_t>(bytes.begin() + 3, bytes.end()));
}

TEST_P(MmioTest, ReadsAreShortAtTheEndAndSeeksStayInTheFile)
{
    const std::vector<uint8_t> bytes = Sample();
    HMMIO h = Open(bytes);
    const LONG size = static_cast<LONG>(bytes.size());
    EXPECT_EQ(mmioSeek(h, 0, SEEK_END), size);
    ASSERT_EQ(mmioSeek(h, -4, SEEK_END), size - 4);
    char tail[8] = {};
    EXPECT_EQ(mmioRead(h, tail, 8), 4);
    EXPECT_EQ(mmioRead(h, tail, 8), 0);
    EXPECT_EQ(mmioSeek(h, size + 1, SEEK_SET), -1);
    EXPECT_EQ(mmioSeek(h, -1, SEEK_SET), -1);
    // The two refused seeks, one past the end and one before the start, must leave the position
    // where the reads left it.
    EXPECT_EQ(mmioSeek(h, 0, SEEK_CUR), size);
}

INSTANTIATE_TEST_SUITE_P(Sources, MmioTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Memory" : "File"; });

TEST(MmioOpen, MissingFilesAndWritingFail)
{
    TempFolder folder;
    MMIOINFO info{};
    EXPECT_EQ(mmioOpenW(folder.WindowsPath("missing.wav").c_str(), &info, MMIO_READ), nullptr);
    EXPECT_EQ(info.wErrorRet, MMIOERR_FILENOTFOUND);
    std::ofstream((folder.Path() / "there.wav").string()) << "RIFF";
    EXPECT_EQ(mmioOpenW(folder.WindowsPath("there.wav").c_str(), nullptr, MMIO_WRITE), nullptr);
    EXPECT_EQ(mmioOpenW(folder.WindowsPath("there.wav").c_str(), nullptr, MMIO_READWRITE), nullptr);
    HMMIO h = mmioOpenW(folder.WindowsPath("there.wav").c_str(), nullptr, MMIO_READ);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(mmioClose(h, 0), MMSYSERR_NOERROR);
}

} // namespace

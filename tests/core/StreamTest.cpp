/*
 * Checks the streams over a memory block, a disk file and an entry inside a packer file, all used
 * through CStream. The memory tests cover whole-request reads and byte swapping; the disk tests
 * write through a stream in a temporary folder and then look at the real file. A write-only disk
 * stream writes to a ".tmp" file beside its target and puts it in place only when Close succeeds,
 * so a save that is abandoned or fails leaves the old file as it was. Most of the disk tests turn
 * on that order of Open, Write and Close.
 */
#include "core/Stream.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/PakEntryStream.h"
#include "platform/win32/WinFile.h"
#include "tests/support/TempFolder.h"

namespace {

// Bytes a stream still gives, found by reading them one at a time.
size_t BytesLeft(CStream& stream)
{
    size_t n = 0;
    uint8_t byte;
    // The limit of 1000 ends the loop even if a stream never refuses a read. Counting uses up the
    // stream, so do it last.
    while (n < 1000 && stream.Read(&byte, 1, 1))
        ++n;
    return n;
}

// A read is granted in full or refused in full. 4 x 3 asks for 12 of the 10 bytes and is refused
// with all 10 still left, while 4 x 2 leaves 2. A size or count of zero succeeds and moves
// nothing.
TEST(MemoryStream, ReadsOnlyWholeRequests)
{
    struct Case {
        size_t size, count;
        bool ok;
        size_t left;
    } cases[] = {
        {4, 3, false, 10},
        {4, 2, true, 2},
        {1, 10, true, 0},
        {1, 11, false, 10},
        // size x count wraps to 4 in 32 bits, and to 8 in 64 bits.
        {4, 0x40000001, false, 10},
        {8, SIZE_MAX / 8 + 2, false, 10},
        {0, 5, true, 10},
        {4, 0, true, 10},
    };
    // Ten bytes are more than the wrapped products 4 and 8, so a size check that simply multiplied
    // would grant those two huge requests.
    const uint8_t block[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.size << " x " << c.count);
        CMemoryStream stream(STREAM_READ, block, sizeof(block));
        ASSERT_EQ(stream.Open(), ERR_OK);
        uint8_t buffer[16] = {};
        EXPECT_EQ(stream.Read(buffer, c.size, c.count), c.ok);
        if (!c.ok) {
            EXPECT_EQ(buffer[0], 0) << "nothing moves on a refused read";
        }
        EXPECT_EQ(BytesLeft(stream), c.left);
    }
}

TEST(MemoryStream, OpenSeekAndTell)
{
    const uint8_t block[4] = {1, 2, 3, 4};
    // Open demands the read flag, a block and a size above zero; each of these three streams lacks
    // one of them.
    EXPECT_EQ(CMemoryStream(STREAM_WRITE, block, 4).Open(), ERR_FAILED);
    EXPECT_EQ(CMemoryStream(STREAM_READ, nullptr, 4).Open(), ERR_FAILED);
    EXPECT_EQ(CMemoryStream(STREAM_READ, block, 0).Open(), ERR_FAILED);

    CMemoryStream memory(STREAM_READ, block, 4);
    CPakEntryStream pak(STREAM_READ, nullptr);
    // Neither kind can seek or write, and both report position 0. The packer stream has no packer
    // at all here, so these three calls must answer without one.
    for (CStream* stream : {static_cast<CStream*>(&memory), static_cast<CStream*>(&pak)}) {
        EXPECT_FALSE(stream->Seek(0, SEEK_SET));
        EXPECT_EQ(stream->Tell(), 0);
        EXPECT_FALSE(stream->Write(block, 1, 1));
    }
    EXPECT_EQ(memory.Close(), ERR_OK);
    // After Close the block can no longer be read, although none of its 4 bytes had been taken.
    EXPECT_EQ(BytesLeft(memory), 0u);
}

// The size argument of Read decides what is swapped: size 2 turns 1 2 into 2 1, and size 4 turns 1
// 2 3 4 into 4 3 2 1. Elements of 8 bytes come out as stored even with the flag set.
TEST(Stream, SwapOnReadHandlesTwoAndFourByteElementsOnly)
{
    struct Case {
        size_t size;
        uint32_t flags;
        std::vector<uint8_t> expected;
    } cases[] = {
        {2, STREAM_READ | STREAM_SWAP_ON_READ, {2, 1, 4, 3, 6, 5, 8, 7}},
        {4, STREAM_READ | STREAM_SWAP_ON_READ, {4, 3, 2, 1, 8, 7, 6, 5}},
        {8, STREAM_READ | STREAM_SWAP_ON_READ, {1, 2, 3, 4, 5, 6, 7, 8}},
        {2, STREAM_READ, {1, 2, 3, 4, 5, 6, 7, 8}},
        {4, STREAM_READ, {1, 2, 3, 4, 5, 6, 7, 8}},
        // The write flag does not swap what is read.
        {4, STREAM_READ | STREAM_SWAP_ON_WRITE, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    const uint8_t block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "size " << c.size << " flags " << c.flags);
        CMemoryStream stream(c.flags, block, sizeof(block));
        std::vector<uint8_t> buffer(8);
        // The count is chosen so that each case reads the whole block: four elements of 2 bytes,
        // two of 4, or one of 8.
        EXPECT_TRUE(stream.Read(buffer.data(), c.size, 8 / c.size));
        EXPECT_EQ(buffer, c.expected);
    }
    // Read as a 16-bit value: 01 02 is 0x0201 as stored, 0x0102 swapped.
    uint16_t value = 0;
    CMemoryStream plain(STREAM_READ, block, 2);
    ASSERT_TRUE(plain.Read(&value, 2, 1));
    EXPECT_EQ(value, 0x0201);
    CMemoryStream swapped(STREAM_READ | STREAM_SWAP_ON_READ, block, 2);
    ASSERT_TRUE(swapped.Read(&value, 2, 1));
    EXPECT_EQ(value, 0x0102);

    EXPECT_EQ(SwapBytes16(0x1234), 0x3412);
    EXPECT_EQ(SwapBytes32(0x12345678u), 0x78563412u);
}

// Gives each test its own temporary folder and two ways to name a file in it: PathOf for the
// streams, which take UTF-16 Windows paths, and NativeOf for the standard library, which looks at
// the result without going through the stream code.
class DiskFileStreamTest : public ::testing::Test {
protected:
    std::u16string PathOf(const std::string& name) const { return m_folder.WindowsPath(name); }
    std::filesystem::path NativeOf(const std::string& name) const { return m_folder.Path() / name; }
    // Reads the whole file as bytes. A missing file also gives an empty string, so a test that
    // expects an empty file must check that it exists.
    std::string Contents(const std::string& name) const
    {
        std::ifstream in(NativeOf(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Creates the file or replaces its contents. The stream object ends with the statement, which
    // closes the file before the next step looks at it.
    void Put(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(NativeOf(name), std::ios::binary) << bytes;
    }
    // Looks for the file a save writes to before it takes its final name. "save.sav.tmp" has the
    // extension ".tmp", so any save in the folder is covered.
    bool NoTemporaryLeft() const
    {
        for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path()))
            if (entry.path().extension() == ".tmp")
                return false;
        return true;
    }

    TempFolder m_folder;
};

TEST_F(DiskFileStreamTest, WriteReadUpdateAndSeek)
{
    {
        CDiskFileStream out(STREAM_WRITE, PathOf("data.bin").c_str());
        ASSERT_EQ(out.Open(), ERR_OK);
        EXPECT_TRUE(out.Write("abcdefgh", 1, 8));
        const uint16_t words[2] = {0x0102, 0x0304};
        EXPECT_TRUE(out.Write(words, 2, 2));
        // Tell counts bytes, not elements: 8 characters and two 2-byte words make 12.
        EXPECT_EQ(out.Tell(), 12);
        EXPECT_EQ(out.Close(), ERR_OK);
    }
    // Without a swap flag the words are stored low byte first, so 0x0102 becomes 02 01.
    EXPECT_EQ(Contents("data.bin"), std::string("abcdefgh\x02\x01\x04\x03", 12));
    EXPECT_TRUE(NoTemporaryLeft());

    {
        // "r+b" changes bytes in place and keeps the rest.
        CDiskFileStream update(STREAM_READ | STREAM_WRITE, PathOf("data.bin").c_str());
        ASSERT_EQ(update.Open(), ERR_OK);
        EXPECT_TRUE(update.Seek(2, SEEK_SET));
        EXPECT_TRUE(update.Write("XY", 1, 2));
        // Counted back from the end of the 12 bytes, which gives position 10.
        EXPECT_TRUE(update.Seek(-2, SEEK_END));
        EXPECT_EQ(update.Tell(), 10);
        EXPECT_EQ(update.Close(), ERR_OK);
    }
    EXPECT_EQ(Contents("data.bin"), std::string("abXYefgh\x02\x01\x04\x03", 12));

    CDiskFileStream in(STREAM_READ, PathOf("data.bin").c_str());
    ASSERT_EQ(in.Open(), ERR_OK);
    char text[8];
    EXPECT_TRUE(in.Read(text, 4, 2));
    EXPECT_EQ(std::string(text, 8), "abXYefgh");
    uint32_t word[2];
    // 8 of the 12 bytes are read, and this asks for 8 more.
    EXPECT_FALSE(in.Read(word, 4, 2)) << "only 4 bytes are left";
    EXPECT_FALSE(in.Write("z", 1, 1));
    EXPECT_FALSE(in.Seek(-1, SEEK_SET));
    EXPECT_EQ(in.Close(), ERR_OK);
    // Closing a stream that is already closed succeeds and does nothing harmful to the file.
    EXPECT_EQ(in.Close(), ERR_OK);

    EXPECT_EQ(CDiskFileStream(STREAM_READ, PathOf("missing.bin").c_str()).Open(), ERR_FAILED);
    // The path is not judged until Open, which fails for this 300-character name. The temporary
    // string lives to the end of the statement, so its pointer stays valid through Open.
    EXPECT_EQ(CDiskFileStream(STREAM_READ, std::u16string(300, u'a').c_str()).Open(), ERR_FAILED);
}

// Swapping has to happen in a separate buffer, since the caller's data may be used again after the
// write. The test compares the words with a copy made beforehand and then checks the bytes in the
// file.
TEST_F(DiskFileStreamTest, SwapOnWriteLeavesTheCallerBufferAlone)
{
    CDiskFileStream out(STREAM_WRITE | STREAM_SWAP_ON_WRITE, PathOf("swap.bin").c_str());
    ASSERT_EQ(out.Open(), ERR_OK);
    // More elements than one internal chunk holds.
    std::vector<uint32_t> words(3000);
    // The low byte counts up with the index, so a chunk that is lost, repeated or out of order
    // changes the file. The last word, index 2999, ends in 2999 & 0xFF = 0xB7.
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = 0x01020300u + static_cast<uint32_t>(i & 0xFF);
    const std::vector<uint32_t> original = words;
    const uint16_t half = 0x0A0B;
    const uint64_t wide = 0x1122334455667788ull;
    EXPECT_TRUE(out.Write(words.data(), 4, words.size()));
    EXPECT_TRUE(out.Write(&half, 2, 1));
    EXPECT_TRUE(out.Write(&wide, 8, 1));
    EXPECT_EQ(out.Close(), ERR_OK);
    EXPECT_EQ(words, original);

    const std::string bytes = Contents("swap.bin");
    // 3000 words of 4 bytes, then 2 bytes, then 8 make 12010.
    ASSERT_EQ(bytes.size(), 3000u * 4 + 2 + 8);
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x01\x02\x03\x00\x01\x02\x03\x01", 8));
    EXPECT_EQ(bytes.substr(12000 - 4, 4), std::string("\x01\x02\x03\xB7", 4));
    EXPECT_EQ(bytes.substr(12000, 2), "\x0A\x0B");
    // An 8-byte element is not swapped on writing either, so it stands low byte first after the
    // swapped values.
    EXPECT_EQ(bytes.substr(12002), std::string("\x88\x77\x66\x55\x44\x33\x22\x11", 8));
}

// Goes through the ways a save can end: abandoned, spoiled by a refused write, and good but empty.
// Only the last may touch the existing file.
TEST_F(DiskFileStreamTest, FailedSavesKeepTheOldFile)
{
    Put("save.sav", "old contents");
    {
        // No Close: the half-written save is thrown away.
        CDiskFileStream out(STREAM_WRITE, PathOf("save.sav").c_str());
        ASSERT_EQ(out.Open(), ERR_OK);
        EXPECT_TRUE(out.Write("new", 1, 3));
    }
    // The destructor has run by now; without a Close it must remove the temporary file and leave
    // the target alone.
    EXPECT_EQ(Contents("save.sav"), "old contents");
    EXPECT_TRUE(NoTemporaryLeft());
    {
        // One refused write spoils the whole save, even when later writes succeed.
        CDiskFileStream out(STREAM_WRITE, PathOf("save.sav").c_str());
        ASSERT_EQ(out.Open(), ERR_OK);
        EXPECT_TRUE(out.Write("new", 1, 3));
        // 16 x (SIZE_MAX / 8) does not fit in size_t. The write has to be refused before any data
        // is read, since the buffer holds a single character.
        EXPECT_FALSE(out.Write("x", 16, SIZE_MAX / 8));
        EXPECT_TRUE(out.Write("more", 1, 4));
        // The stream remembers the refused write until Close, which then reports failure and
        // discards the temporary file.
        EXPECT_EQ(out.Close(), ERR_FAILED);
    }
    EXPECT_EQ(Contents("save.sav"), "old contents");
    EXPECT_TRUE(NoTemporaryLeft());
    {
        // A good save with nothing written empties the file.
        CDiskFileStream out(STREAM_WRITE, PathOf("save.sav").c_str());
        ASSERT_EQ(out.Open(), ERR_OK);
        EXPECT_EQ(out.Close(), ERR_OK);
    }
    // Checked separately because Contents gives an empty string for a missing file as well.
    EXPECT_TRUE(std::filesystem::exists(NativeOf("save.sav")));
    EXPECT_EQ(Contents("save.sav"), "");
    EXPECT_TRUE(NoTemporaryLeft());
}

// Each case breaks a different step, and m_nError must hold the errno value of that step. Where
// opens is false the reason is there after Open; where it is true, it appears only at Close.
TEST_F(DiskFileStreamTest, AFailedOpenOrSaveKeepsTheSystemsReason)
{
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        uint32_t flags;
        std::function<void()> setup;
        int error;
        bool opens;
    };
    // On Linux every write to /dev/full fails with ENOSPC. A link to it under the temporary name
    // makes the save run into a full disk without filling one.
    const Case cases[] = {
        {"a file that is not there", STREAM_READ, [] {}, ENOENT, false},
        {"a folder where the save is written", STREAM_WRITE, [&] { fs::create_directory(NativeOf("save.sav.tmp")); },
         EISDIR, false},
        {"a full disk", STREAM_WRITE, [&] { fs::create_symlink("/dev/full", NativeOf("save.sav.tmp")); }, ENOSPC, true},
        {"a folder in the save's place", STREAM_WRITE,
         [&] {
             // A folder takes the target's place, so writing the temporary file succeeds and the
             // step that moves it there fails.
             fs::remove(NativeOf("save.sav"));
             fs::create_directory(NativeOf("save.sav"));
             Put("save.sav/inside", "x");
         },
         EISDIR, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An earlier case may have left a folder or a link under either name. remove_all deletes a
        // link itself and not what it points to.
        fs::remove_all(NativeOf("save.sav"));
        fs::remove_all(NativeOf("save.sav.tmp"));
        Put("save.sav", "old contents");
        c.setup();
        CDiskFileStream stream(c.flags, PathOf(c.flags == STREAM_READ ? "missing.sav" : "save.sav").c_str());
        EXPECT_STREQ(stream.ErrorText(), "");
        ASSERT_EQ(stream.Open(), c.opens ? ERR_OK : ERR_FAILED);
        if (c.opens) {
            // Three bytes stay in the buffer, so the write succeeds and the error is still 0; the
            // full disk is noticed only when Close writes them out.
            EXPECT_TRUE(stream.Write("new", 1, 3)) << "buffered";
            EXPECT_EQ(stream.m_nError, 0);
            EXPECT_EQ(stream.Close(), ERR_FAILED);
        }
        EXPECT_EQ(stream.m_nError, c.error);
        EXPECT_STREQ(stream.ErrorText(), std::strerror(c.error));
        // A failed save removes its temporary file. The exception is the folder that the second
        // case put there itself, which must not count as a leftover.
        EXPECT_FALSE(fs::exists(NativeOf("save.sav.tmp")) && !fs::is_directory(NativeOf("save.sav.tmp")));
        // In the last case save.sav is a folder, so there are no old contents to compare.
        if (fs::is_regular_file(NativeOf("save.sav"))) {
            EXPECT_EQ(Contents("save.sav"), "old contents");
        }
    }
    // One stream saved again: each save has its own reason, and one that goes well has none,
    // though those before it failed.
    fs::remove_all(NativeOf("save.sav"));
    fs::remove_all(NativeOf("save.sav.tmp"));
    fs::create_symlink("/dev/full", NativeOf("save.sav.tmp"));
    CDiskFileStream again(STREAM_WRITE, PathOf("save.sav").c_str());
    ASSERT_EQ(again.Open(), ERR_OK);
    EXPECT_TRUE(again.Write("new", 1, 3));
    EXPECT_EQ(again.Close(), ERR_FAILED);
    EXPECT_EQ(again.m_nError, ENOSPC);
    // symlink_status looks at the link and not at /dev/full. The link must be gone, or the next
    // Open would write to the full device again.
    ASSERT_FALSE(fs::exists(fs::symlink_status(NativeOf("save.sav.tmp"))));
    ASSERT_EQ(again.Open(), ERR_OK);
    EXPECT_FALSE(again.Write("x", 16, SIZE_MAX / 8));
    EXPECT_EQ(again.Close(), ERR_FAILED);
    // This refusal comes from the stream's own size check and not from the disk, and it is
    // reported as EINVAL.
    EXPECT_EQ(again.m_nError, EINVAL);
    ASSERT_EQ(again.Open(), ERR_OK);
    EXPECT_TRUE(again.Write("new", 1, 3));
    EXPECT_EQ(again.Close(), ERR_OK);
    EXPECT_EQ(again.m_nError, 0);
    EXPECT_STREQ(again.ErrorText(), "");
    EXPECT_EQ(Contents("save.sav"), "new");
    EXPECT_TRUE(NoTemporaryLeft());
}

// Replacing a file lasts through a crash only once its folder is flushed too, and that flush is of
// use only after the file has its final name. The observer records the folder's state at that
// moment to prove the order.
TEST_F(DiskFileStreamTest, AFinishedSaveFlushesItsFolderOnceTheFileIsInIt)
{
    struct Flush {
        std::string folder;
        std::string contents; // of the save at the flush
        bool temporaryLeft;
    };
    std::vector<Flush> flushes;
    // Contents and NoTemporaryLeft run inside the callback, so they see the folder as it is during
    // the flush and not after Close has returned.
    SetFolderFlushObserver([&](const std::string& folder) {
        flushes.push_back({folder, Contents("save.sav"), !NoTemporaryLeft()});
    });
    Put("save.sav", "old contents");
    {
        CDiskFileStream out(STREAM_WRITE, PathOf("save.sav").c_str());
        ASSERT_EQ(out.Open(), ERR_OK);
        EXPECT_TRUE(out.Write("new", 1, 3));
        EXPECT_EQ(out.Close(), ERR_OK);
    }
    {
        // Abandoned, refused and read-only streams put nothing in place, so they flush nothing.
        CDiskFileStream abandoned(STREAM_WRITE, PathOf("save.sav").c_str());
        ASSERT_EQ(abandoned.Open(), ERR_OK);
        CDiskFileStream refused(STREAM_WRITE, PathOf("save.sav").c_str());
        ASSERT_EQ(refused.Open(), ERR_OK);
        EXPECT_FALSE(refused.Write("x", 16, SIZE_MAX / 8));
        EXPECT_EQ(refused.Close(), ERR_FAILED);
        // Opened for reading and writing, a stream changes the file in place and moves nothing
        // into the folder, so its Close needs no flush.
        CDiskFileStream update(STREAM_READ | STREAM_WRITE, PathOf("save.sav").c_str());
        ASSERT_EQ(update.Open(), ERR_OK);
        EXPECT_EQ(update.Close(), ERR_OK);
    }
    // Done after the block, so that the destructor of the abandoned stream is observed as well,
    // and before flushes, which the callback refers to, goes out of scope.
    SetFolderFlushObserver({});
    ASSERT_EQ(flushes.size(), 1u);
    EXPECT_EQ(flushes[0].folder, m_folder.Path().string());
    EXPECT_EQ(flushes[0].contents, "new");
    EXPECT_FALSE(flushes[0].temporaryLeft);
}

// Remaining must follow the reads in all three kinds of stream, and give 0 when a stream is not
// open, is only written to, or is at its end.
TEST_F(DiskFileStreamTest, EveryKindTellsWhatIsLeftToRead)
{
    Put("ten.bin", "0123456789");
    uint8_t buffer[4];

    CDiskFileStream disk(STREAM_READ, PathOf("ten.bin").c_str());
    EXPECT_EQ(disk.Remaining(), 0u) << "not open";
    ASSERT_EQ(disk.Open(), ERR_OK);
    EXPECT_EQ(disk.Remaining(), 10u);
    ASSERT_TRUE(disk.Read(buffer, 1, 4));
    EXPECT_EQ(disk.Remaining(), 6u);
    // Read to its end, a stream has nothing left: 0 is never "cannot tell".
    ASSERT_TRUE(disk.Read(buffer, 2, 2) && disk.Read(buffer, 1, 2));
    EXPECT_EQ(disk.Remaining(), 0u);
    EXPECT_EQ(disk.Close(), ERR_OK);
    CDiskFileStream save(STREAM_WRITE, PathOf("out.bin").c_str());
    ASSERT_EQ(save.Open(), ERR_OK);
    EXPECT_EQ(save.Remaining(), 0u) << "a save gives nothing to read";

    CMemoryStream memory(STREAM_READ, "0123456789", 10);
    // A memory stream can be read without calling Open first.
    ASSERT_TRUE(memory.Read(buffer, 1, 3));
    EXPECT_EQ(memory.Remaining(), 7u);
    ASSERT_TRUE(memory.Read(buffer, 1, 4) && memory.Read(buffer, 1, 3));
    EXPECT_EQ(memory.Remaining(), 0u);

    // An entry of 5 bytes inside a longer file: only the entry counts.
    PackerFile packer;
    packer.m_pFile = std::fopen(NativeOf("ten.bin").c_str(), "rb");
    ASSERT_NE(packer.m_pFile, nullptr);
    // The file has 10 bytes but the entry ends after 5, so reading 2 leaves 3 and not 8.
    packer.m_dwEntrySize = 5;
    CPakEntryStream entry(STREAM_READ, &packer);
    ASSERT_EQ(entry.Open(), ERR_OK);
    ASSERT_TRUE(entry.Read(buffer, 2, 1));
    EXPECT_EQ(entry.Remaining(), 3u);
    ASSERT_TRUE(entry.Read(buffer, 1, 3));
    EXPECT_EQ(entry.Remaining(), 0u);
    EXPECT_EQ(entry.Close(), ERR_OK);
    EXPECT_EQ(entry.Remaining(), 0u);
    // The file belongs to the test: closing the entry leaves the packer's file open, and it is
    // closed here once.
    std::fclose(packer.m_pFile);
}

} // namespace

/*
 * Checks sealing and unsealing of small data blocks with a key kept in a file. The fixture points
 * the configuration and home variables into a temporary folder, so the key file can be inspected,
 * replaced or spoiled by a case. Seal and Unseal wrap the two calls, copy the result out, free it
 * with LocalFree, and check that a failure leaves the output blob empty. The first seal creates
 * the key and later calls read it. The error code tells the failures apart: access denied for a
 * missing or unacceptable key file, invalid data for a blob that does not open under the key.
 */
#include "platform/protect/WinCrypt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/win32/WinError.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// Every case keeps its key in a configuration folder of its own, never the user's.
class WinCryptTest : public ::testing::Test {
protected:
    // The folder is declared before the two variables, so its path exists when they are set, and
    // the members are destroyed in reverse order, the variables first.
    WinCryptTest()
        : m_config("XDG_CONFIG_HOME", (m_folder.Path() / "config").c_str()),
          m_home("HOME", (m_folder.Path() / "home").c_str())
    {
    }

    fs::path KeyFolder() const { return m_folder.Path() / "config" / "Tpx Saga"; }
    fs::path KeyPath() const { return KeyFolder() / "protect.key"; }

    static bool Seal(const Bytes& plain, Bytes& blob)
    {
        // DATA_BLOB has a non-const pointer even for input, hence the cast.
        DATA_BLOB in{static_cast<DWORD>(plain.size()), const_cast<BYTE*>(plain.data())};
        DATA_BLOB out{};
        if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
            EXPECT_EQ(out.pbData, nullptr);
            EXPECT_EQ(out.cbData, 0u);
            return false;
        }
        // Copied before the free, because the output block belongs to the caller and is gone
        // afterwards. LocalFree returns null on success.
        blob.assign(out.pbData, out.pbData + out.cbData);
        EXPECT_EQ(LocalFree(out.pbData), nullptr);
        return true;
    }

    static bool Unseal(const Bytes& blob, Bytes& plain)
    {
        DATA_BLOB in{static_cast<DWORD>(blob.size()), const_cast<BYTE*>(blob.data())};
        DATA_BLOB out{};
        if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
            EXPECT_EQ(out.pbData, nullptr);
            EXPECT_EQ(out.cbData, 0u);
            return false;
        }
        plain.assign(out.pbData, out.pbData + out.cbData);
        EXPECT_EQ(LocalFree(out.pbData), nullptr);
        return true;
    }

    static void WriteKey(const fs::path& path, const Bytes& bytes, mode_t mode)
    {
        // The mode is set after writing, since the umask can change what a new file gets and a
        // read-only mode such as 0400 could block the write itself.
        WriteFileBytes(path, bytes);
        ::chmod(path.c_str(), mode);
    }

    static mode_t Mode(const fs::path& path)
    {
        struct stat info {};
        // Uses lstat, so a symbolic link would be judged itself and not by its target. The mask
        // drops the file type and keeps the permission bits along with setuid, setgid and sticky.
        EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
        return info.st_mode & 07777;
    }

    TempFolder m_folder;
    ScopedEnv m_config;
    ScopedEnv m_home;
};

// Zero bytes and a byte above 0x7F are included, so code that treats the data as a C string would
// lose part of it.
const Bytes kSecret = {'p', 0, ' ', 0, 'w', 0, 0xE9, 0};

TEST_F(WinCryptTest, SealsUnderAFreshNonceAndUnsealsWhatWasSealed)
{
    Bytes first;
    Bytes second;
    ASSERT_TRUE(Seal(kSecret, first));
    ASSERT_TRUE(Seal(kSecret, second));
    // A version byte, a 24-byte nonce, then the sealed bytes behind their 16-byte tag.
    ASSERT_EQ(first.size(), 1 + 24 + 16 + kSecret.size());
    EXPECT_EQ(first[0], PROTECT_BLOB_VERSION);
    // Bytes 1 to 24 are the nonce. Sealing the same data twice must give different ones.
    EXPECT_NE(Bytes(first.begin() + 1, first.begin() + 25), Bytes(second.begin() + 1, second.begin() + 25));
    // The plain bytes must not appear anywhere in the blob.
    EXPECT_EQ(std::search(first.begin(), first.end(), kSecret.begin(), kSecret.end()), first.end());

    for (const Bytes* blob : {&first, &second}) {
        Bytes plain;
        ASSERT_TRUE(Unseal(*blob, plain));
        EXPECT_EQ(plain, kSecret);
    }
    Bytes empty;
    // Starts non-empty so that an unseal that left it untouched would be noticed. Zero bytes of
    // data is a valid input, and its blob is 41 bytes long.
    Bytes plain = {1};
    ASSERT_TRUE(Seal({}, empty));
    ASSERT_TRUE(Unseal(empty, plain));
    EXPECT_TRUE(plain.empty());
}

TEST_F(WinCryptTest, TheFirstSealMakesThePrivateKeyFileOnceAndForAll)
{
    Bytes blob;
    ASSERT_TRUE(Seal(kSecret, blob));
    EXPECT_EQ(Mode(KeyFolder()), 0700u);
    EXPECT_EQ(Mode(KeyPath()), 0600u);
    const Bytes key = ReadFileBytes(KeyPath());
    EXPECT_EQ(key.size(), 32u);
    EXPECT_EQ(std::distance(fs::directory_iterator(KeyFolder()), fs::directory_iterator()), 1)
        << "no temporary file is left beside the key";

    ASSERT_TRUE(Seal(kSecret, blob));
    // A second seal must reuse the key, or blobs sealed earlier could no longer be opened.
    EXPECT_EQ(ReadFileBytes(KeyPath()), key);
}

TEST_F(WinCryptTest, WithoutAnAbsoluteConfigurationFolderTheKeyGoesUnderTheHomeFolder)
{
    // A relative path counts as no setting at all. This value hides the fixture's until the end of
    // the case.
    const ScopedEnv relative("XDG_CONFIG_HOME", "config");
    // The home folder is made here, but ".config" is left to the call, which must create it with
    // mode 0700.
    fs::create_directory(m_folder.Path() / "home");
    Bytes blob;
    ASSERT_TRUE(Seal(kSecret, blob));
    const fs::path config = m_folder.Path() / "home" / ".config";
    EXPECT_EQ(Mode(config), 0700u);
    EXPECT_EQ(ReadFileBytes(config / "Tpx Saga" / "protect.key").size(), 32u);
    EXPECT_FALSE(fs::exists(KeyPath()));
}

TEST_F(WinCryptTest, UnsealingNeverMakesAKey)
{
    // The blob has a valid version and a plausible length of 43 bytes, so the missing key is what
    // stops the call, and the error is access denied rather than invalid data.
    Bytes blob(1 + 24 + 16 + 2, 0);
    blob[0] = PROTECT_BLOB_VERSION;
    Bytes plain;
    EXPECT_FALSE(Unseal(blob, plain));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(fs::exists(KeyFolder()));
}

TEST_F(WinCryptTest, AnAlteredOrCutBlobIsRefused)
{
    Bytes blob;
    ASSERT_TRUE(Seal(kSecret, blob));
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // For the eight-byte secret the blob is 49 bytes: version at 0, nonce at 1 to 24, tag at 25 to
    // 40, sealed bytes at 41 to 48. The cuts stop after the version, after the nonce, and one byte
    // before the end.
    std::vector<Case> cases = {
        {"empty", {}},
        {"version only", Bytes(blob.begin(), blob.begin() + 1)},
        {"no tag", Bytes(blob.begin(), blob.begin() + 25)},
        {"last byte cut", Bytes(blob.begin(), blob.end() - 1)},
        {"byte added", blob},
    };
    // Must come before the loop below, which appends more cases and would change what back()
    // refers to.
    cases.back().bytes.push_back(0);
    // The positions hit the version, the first and last nonce byte, the first and last tag byte,
    // and the last sealed byte at 48. One changed bit in any of these must be enough for a
    // refusal.
    for (size_t at : {size_t{0}, size_t{1}, size_t{24}, size_t{25}, size_t{40}, blob.size() - 1}) {
        Bytes flipped = blob;
        flipped[at] ^= 0x01;
        cases.push_back({"one bit flipped", flipped});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes plain;
        EXPECT_FALSE(Unseal(c.bytes, plain));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
    }
}

TEST_F(WinCryptTest, ABlobOfAnotherKeyIsRefused)
{
    Bytes blob;
    ASSERT_TRUE(Seal(kSecret, blob));
    const ScopedEnv other("XDG_CONFIG_HOME", (m_folder.Path() / "other").c_str());
    Bytes mine;
    // Without this seal the other folder would hold no key, and the unseal below would fail with
    // access denied instead of showing a mismatch.
    ASSERT_TRUE(Seal(kSecret, mine)); // makes the other key
    Bytes plain;
    EXPECT_FALSE(Unseal(blob, plain));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
}

TEST_F(WinCryptTest, AKeyFileThatOthersCouldHaveReadOrMadeStopsBothCalls)
{
    Bytes blob;
    ASSERT_TRUE(Seal(kSecret, blob));
    const Bytes key = ReadFileBytes(KeyPath());
    const fs::path good = m_folder.Path() / "good.key";
    // An acceptable copy of the real key outside the key folder. If the link to it were followed,
    // the blob would open, so the refusal must come from the link itself.
    WriteKey(good, key, 0600);

    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing. They get the key
        // path, the right key bytes and the good copy as arguments.
        void (*make)(const fs::path& path, const Bytes& key, const fs::path& good);
    };
    // The rows for mode and owner keep the right key bytes, so they can fail only on the file's
    // attributes. The pipe row also guards against hanging, since an ordinary open for reading
    // waits until a writer appears.
    const Case cases[] = {
        {"mode 0644", [](const fs::path& p, const Bytes& k, const fs::path&) { WriteKey(p, k, 0644); }},
        {"mode 0400", [](const fs::path& p, const Bytes& k, const fs::path&) { WriteKey(p, k, 0400); }},
        {"31 bytes",
         [](const fs::path& p, const Bytes& k, const fs::path&) { WriteKey(p, Bytes(k.begin(), k.end() - 1), 0600); }},
        {"33 bytes",
         [](const fs::path& p, const Bytes& k, const fs::path&) {
             Bytes longer = k;
             longer.push_back(0);
             WriteKey(p, longer, 0600);
         }},
        {"a link to a good key", [](const fs::path& p, const Bytes&, const fs::path& g) { fs::create_symlink(g, p); }},
        {"a folder", [](const fs::path& p, const Bytes&, const fs::path&) { fs::create_directory(p); }},
        {"a pipe", [](const fs::path& p, const Bytes&, const fs::path&) { ::mkfifo(p.c_str(), 0600); }},
        // Only root can give a file away.
        {"another user's",
         [](const fs::path& p, const Bytes& k, const fs::path&) {
             WriteKey(p, k, 0600);
             EXPECT_EQ(::chown(p.c_str(), 65534, static_cast<gid_t>(-1)), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.what) == "another user's" && ::geteuid() != 0)
            continue;
        // remove_all also clears the folder left by an earlier row, and for a link it removes the
        // link and not the good key behind it.
        fs::remove_all(KeyPath());
        c.make(KeyPath(), key, good);
        const fs::file_status before = fs::symlink_status(KeyPath());
        Bytes plain;
        EXPECT_FALSE(Unseal(blob, plain));
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        Bytes sealed;
        EXPECT_FALSE(Seal(kSecret, sealed));
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        // A seal that met an unacceptable key file must not repair or replace it, as that would
        // make existing blobs unreadable.
        EXPECT_EQ(fs::symlink_status(KeyPath()).type(), before.type()) << "the key file was replaced";
        EXPECT_EQ(std::distance(fs::directory_iterator(KeyFolder()), fs::directory_iterator()), 1);
    }
    // With the right key back in place the same blob opens, so the refusals above came from the
    // key file and not from a damaged blob.
    fs::remove_all(KeyPath());
    WriteKey(KeyPath(), key, 0600);
    Bytes plain;
    ASSERT_TRUE(Unseal(blob, plain));
    EXPECT_EQ(plain, kSecret);
}

TEST_F(WinCryptTest, OnlyThePlainFormOfTheCallsIsTaken)
{
    Bytes data = kSecret;
    DATA_BLOB in{static_cast<DWORD>(data.size()), data.data()};
    DATA_BLOB entropy{static_cast<DWORD>(data.size()), data.data()};
    // Starts with a size and a pointer, so the check after the first refused call shows that the
    // output is cleared and not just left alone.
    DATA_BLOB out{1, data.data()};
    char16_t* description = nullptr;
    int reserved = 0;
    constexpr DWORD CRYPTPROTECT_LOCAL_MACHINE = 0x4;

    EXPECT_FALSE(CryptProtectData(&in, u"password", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out));
    EXPECT_EQ(out.pbData, nullptr);
    EXPECT_FALSE(CryptProtectData(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out));
    EXPECT_FALSE(CryptProtectData(&in, nullptr, nullptr, &reserved, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out));
    EXPECT_FALSE(CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_LOCAL_MACHINE, &out));
    EXPECT_FALSE(CryptProtectData(nullptr, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out));
    EXPECT_FALSE(CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, nullptr));
    // A size of 4 with no data is refused, unlike the empty blob, whose size is zero.
    DATA_BLOB missing{4, nullptr};
    EXPECT_FALSE(CryptProtectData(&missing, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out));
    EXPECT_FALSE(CryptUnprotectData(&in, &description, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out));
    EXPECT_FALSE(CryptUnprotectData(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out));
    // The input is 8 bytes, too short to be a blob, yet the error is about the parameter, so the
    // arguments are checked before the blob is looked at.
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(fs::exists(KeyFolder())) << "a refused call made a key";

    // Without a prompt the flag changes nothing.
    ASSERT_TRUE(CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out));
    EXPECT_EQ(LocalFree(out.pbData), nullptr);
    // LocalFree hands the pointer back when it could not free it, and null for null. This memory
    // belongs to the vector, which still has to release it.
    EXPECT_EQ(LocalFree(data.data()), data.data()) << "a block of nobody's is not freed";
    EXPECT_EQ(LocalFree(nullptr), nullptr);
}

} // namespace

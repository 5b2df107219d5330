/*
 * Seals and unseals byte blocks with a per-user key that is read from disk for each call and held
 * only while that call runs. Both directions take the same path: check the arguments, start
 * libsodium, load the key, allocate a tracked block, then encrypt or decrypt into it. Sealing may
 * create a missing key file, while unsealing only reads one. Results stay in a shared,
 * mutex-guarded table of blocks until LocalFree removes, wipes and frees them, so they must not go
 * to plain free.
 */
#include "platform/protect/WinCrypt.h"

#include <sodium.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

#include "platform/win32/WinEnvironment.h"
#include "platform/win32/WinError.h"

namespace {

constexpr size_t KEY_BYTES = crypto_secretbox_KEYBYTES;
constexpr size_t NONCE_BYTES = crypto_secretbox_NONCEBYTES;
// Version byte plus a 24-byte nonce makes 25; the 16-byte tag brings the overhead to 41. A 10-byte
// input therefore gives a 51-byte blob, and an empty one 41.
constexpr size_t HEADER_BYTES = 1 + NONCE_BYTES;
constexpr size_t OVERHEAD_BYTES = HEADER_BYTES + crypto_secretbox_MACBYTES;
static_assert(KEY_BYTES == 32);

// The blocks handed out and not yet freed, with their sizes, so that LocalFree can wipe them.
std::mutex g_blocksLock;
std::unordered_map<void*, size_t> g_blocks;

// The key, wiped whatever way it goes out of scope.
struct Key {
    // The bytes start uninitialised and hold a key only after ReadKey returns eRead.
    Key() = default;
    ~Key() { sodium_memzero(bytes, sizeof bytes); }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    unsigned char bytes[KEY_BYTES];
};

BOOL Fail(uint32_t error)
{
    SetLastError(error);
    return 0;
}

// Null means that either the block or its table entry could not be allocated; no untracked block
// is ever returned.
BYTE* AllocateBlock(size_t size)
{
    // A zero-length result still gets a block of its own, as the caller frees whatever it gets.
    void* block = std::malloc(size ? size : 1);
    if (!block)
        return nullptr;
    try {
        const std::lock_guard lock(g_blocksLock);
        g_blocks.emplace(block, size ? size : 1);
    } catch (const std::bad_alloc&) {
        std::free(block);
        return nullptr;
    }
    return static_cast<BYTE*>(block);
}

// sodium_init returns 1 when it has already run, so calling this before every operation is fine.
bool Ready() { return sodium_init() >= 0; }

// The folder of the key file; empty when the user has no configuration folder.
std::string ConfigFolder()
{
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
        return xdg;
    const std::string home = UserHomeFolder();
    return home.empty() ? std::string() : home + "/.config";
}

bool MakeFolder(const std::string& path)
{
    // mkdir makes only the last level, so the parent must exist. With EEXIST the stat decides: an
    // existing folder, or a link to one, is accepted, and a plain file of that name is not.
    if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }
    return false;
}

// False also when the file ends before size bytes have arrived.
bool ReadAll(int fd, unsigned char* buffer, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, buffer + done, size - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

bool WriteAll(int fd, const unsigned char* buffer, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t put = ::write(fd, buffer + done, size - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += static_cast<size_t>(put);
    }
    return true;
}

enum class KeyRead { eRead, eMissing, eRefused };

// Only a regular file of this user, of mode 0600 and of exactly the key's size is taken: any
// other could have been read or put there by someone else.
KeyRead ReadKey(const std::string& path, Key& key)
{
    // O_NONBLOCK keeps the open from hanging on a FIFO, and O_NOFOLLOW makes a symbolic link fail.
    // Only ENOENT counts as missing; another error must not lead to making a key.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? KeyRead::eMissing : KeyRead::eRefused;
    struct stat info {};
    // The checks use the open descriptor, so they describe the very file that is read. The mask
    // 07777 includes the set-id and sticky bits: 0640 and 04600 are both refused.
    const bool good = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
                      (info.st_mode & 07777) == 0600 && info.st_size == static_cast<off_t>(KEY_BYTES) &&
                      ReadAll(fd, key.bytes, KEY_BYTES);
    ::close(fd);
    return good ? KeyRead::eRead : KeyRead::eRefused;
}

// A new key is written whole under a name of its own, then linked to the key's name, which fails
// when a key is there already: a key file is never half written and never replaced.
bool CreateKey(const std::string& folder, const std::string& path)
{
    Key key;
    randombytes_buf(key.bytes, KEY_BYTES);
    char suffix[17];
    for (int tries = 0; tries < 8; ++tries) {
        uint64_t nonce = 0;
        randombytes_buf(&nonce, sizeof nonce);
        // One hex digit for each 4 bits, lowest first: a nonce of 0x2F gives "f2" and then
        // fourteen zeros.
        for (size_t i = 0; i < 16; ++i)
            suffix[i] = "0123456789abcdef"[(nonce >> (4 * i)) & 0xF];
        suffix[16] = 0;
        const std::string temporary = folder + "/." + PROTECT_KEY_FILE + "." + suffix;
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        // The umask can take bits away from the mode given to open, and ReadKey insists on exactly
        // 0600. The fsync comes before the link, so the final name never points to bytes not yet
        // flushed.
        const bool written = ::fchmod(fd, 0600) == 0 && WriteAll(fd, key.bytes, KEY_BYTES) && ::fsync(fd) == 0;
        const bool closed = ::close(fd) == 0;
        const bool linked = written && closed && ::link(temporary.c_str(), path.c_str()) == 0;
        // Saved at once, because unlink may change errno.
        const int linkError = errno;
        ::unlink(temporary.c_str());
        if (!linked)
            return written && closed && linkError == EEXIST; // another process made it first
        // Flushes the folder entry of the new name; the key counts as made even if this fails.
        const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folderFd >= 0) {
            ::fsync(folderFd);
            ::close(folderFd);
        }
        return true;
    }
    return false;
}

// The user's key into key: 0, or the reason there is none. Only sealing may make it.
uint32_t LoadKey(Key& key, bool create)
{
    const std::string config = ConfigFolder();
    if (config.empty())
        return ERROR_ACCESS_DENIED;
    const std::string folder = config + "/" + PROTECT_KEY_FOLDER;
    const std::string path = folder + "/" + PROTECT_KEY_FILE;
    KeyRead read = ReadKey(path, key);
    if (read == KeyRead::eMissing && create) {
        if (!MakeFolder(config) || !MakeFolder(folder) || !CreateKey(folder, path))
            return ERROR_ACCESS_DENIED;
        // Read back from disk, because another process may have won the race and its key is the
        // one to use.
        read = ReadKey(path, key);
    }
    return read == KeyRead::eRead ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

// The one form of the calls this layer has.
bool PlainCall(const DATA_BLOB* dataIn, const void* description, const DATA_BLOB* entropy, const void* reserved,
               const CRYPTPROTECT_PROMPTSTRUCT* prompt, DWORD flags, const DATA_BLOB* dataOut)
{
    return dataIn && dataOut && (dataIn->pbData || dataIn->cbData == 0) && !description && !entropy && !reserved &&
           !prompt && (flags & ~CRYPTPROTECT_UI_FORBIDDEN) == 0;
}

} // namespace

BOOL CryptProtectData(DATA_BLOB* dataIn, const char16_t* description, DATA_BLOB* entropy, void* reserved,
                      CRYPTPROTECT_PROMPTSTRUCT* prompt, DWORD flags, DATA_BLOB* dataOut)
{
    // Cleared before the input is looked at, so dataIn and dataOut must be different objects.
    if (dataOut)
        *dataOut = {};
    // The limit keeps size within a DWORD: the longest input is 4294967295 - 41 = 4294967254
    // bytes.
    if (!PlainCall(dataIn, description, entropy, reserved, prompt, flags, dataOut) ||
        dataIn->cbData > UINT32_MAX - OVERHEAD_BYTES)
        return Fail(ERROR_INVALID_PARAMETER);
    if (!Ready())
        return Fail(ERROR_GEN_FAILURE);
    Key key;
    if (const uint32_t error = LoadKey(key, true); error != ERROR_SUCCESS)
        return Fail(error);
    const size_t size = OVERHEAD_BYTES + dataIn->cbData;
    BYTE* blob = AllocateBlock(size);
    if (!blob)
        return Fail(ERROR_GEN_FAILURE);
    blob[0] = PROTECT_BLOB_VERSION;
    randombytes_buf(blob + 1, NONCE_BYTES);
    // Stands in for the input pointer, which may be null when the length is 0.
    static const unsigned char nothing = 0;
    crypto_secretbox_easy(blob + HEADER_BYTES, dataIn->cbData ? dataIn->pbData : &nothing, dataIn->cbData, blob + 1,
                          key.bytes);
    *dataOut = {static_cast<DWORD>(size), blob};
    SetLastError(ERROR_SUCCESS);
    return 1;
}

BOOL CryptUnprotectData(DATA_BLOB* dataIn, char16_t** description, DATA_BLOB* entropy, void* reserved,
                        CRYPTPROTECT_PROMPTSTRUCT* prompt, DWORD flags, DATA_BLOB* dataOut)
{
    if (dataOut)
        *dataOut = {};
    if (!PlainCall(dataIn, description, entropy, reserved, prompt, flags, dataOut))
        return Fail(ERROR_INVALID_PARAMETER);
    // The length test must come first: it keeps pbData[0] from being read in an empty blob, whose
    // pointer may be null.
    if (dataIn->cbData < OVERHEAD_BYTES || dataIn->pbData[0] != PROTECT_BLOB_VERSION)
        return Fail(ERROR_INVALID_DATA);
    if (!Ready())
        return Fail(ERROR_GEN_FAILURE);
    Key key;
    if (const uint32_t error = LoadKey(key, false); error != ERROR_SUCCESS)
        return Fail(error);
    const size_t size = dataIn->cbData - OVERHEAD_BYTES;
    BYTE* data = AllocateBlock(size);
    if (!data)
        return Fail(ERROR_GEN_FAILURE);
    // The length passed includes the tag: a 51-byte blob gives 26, of which 10 are data. A blob
    // sealed under another key fails here too.
    if (crypto_secretbox_open_easy(data, dataIn->pbData + HEADER_BYTES, dataIn->cbData - HEADER_BYTES,
                                   dataIn->pbData + 1, key.bytes) != 0) {
        // Goes through LocalFree so that the table entry disappears with the block.
        LocalFree(data);
        return Fail(ERROR_INVALID_DATA);
    }
    *dataOut = {static_cast<DWORD>(size), data};
    SetLastError(ERROR_SUCCESS);
    return 1;
}

HLOCAL LocalFree(HLOCAL block)
{
    if (!block)
        return nullptr;
    size_t size = 0;
    {
        const std::lock_guard lock(g_blocksLock);
        const auto found = g_blocks.find(block);
        if (found == g_blocks.end())
            return block;
        size = found->second;
        // The entry must go before the memory is freed: malloc may hand the same address to
        // another thread, whose emplace would then keep the old size. A second LocalFree of the
        // same pointer finds no entry and leaves the memory alone.
        g_blocks.erase(found);
    }
    sodium_memzero(block, size);
    std::free(block);
    return nullptr;
}

void SecureZeroMemory(void* memory, size_t size)
{
    if (memory && size)
        sodium_memzero(memory, size);
}

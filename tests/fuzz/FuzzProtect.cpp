// Takes each input as a sealed blob and unseals it under a fixed key: a blob that was not sealed
// under it must be refused, whatever it holds. Then the input is sealed and unsealed again, and
// must come back unchanged.
#include <cstring>
#include <filesystem>

#include "platform/protect/WinCrypt.h"
#include "tests/fuzz/FuzzProtectKey.h"

namespace {

constexpr size_t kOverhead = 1 + 24 + 16;

struct FixedKey {
    FixedKey() : m_config(UseFixedProtectKey(std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp")) {}
    ~FixedKey()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_config, ignored);
    }
    std::filesystem::path m_config;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FixedKey key;
    DATA_BLOB in{static_cast<DWORD>(size), const_cast<BYTE*>(data)};
    DATA_BLOB out{};
    if (CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
        if (size < kOverhead || out.cbData != size - kOverhead || !out.pbData || LocalFree(out.pbData))
            __builtin_trap();
    } else if (out.pbData || out.cbData) {
        __builtin_trap();
    }

    DATA_BLOB sealed{};
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &sealed) ||
        sealed.cbData != size + kOverhead)
        __builtin_trap();
    DATA_BLOB plain{};
    if (!CryptUnprotectData(&sealed, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &plain) ||
        plain.cbData != size || (size && std::memcmp(plain.pbData, data, size) != 0))
        __builtin_trap();
    LocalFree(sealed.pbData);
    LocalFree(plain.pbData);
    return 0;
}

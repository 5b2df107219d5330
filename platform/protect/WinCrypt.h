// The current user's data protection of crypt32 (CryptProtectData, CryptUnprotectData over
// DATA_BLOB) and the kernel32 calls that go with it (LocalFree, SecureZeroMemory), for the one
// form the program uses: no description, entropy or prompt, CRYPTPROTECT_UI_FORBIDDEN.
//
// A blob is sealed with libsodium's secretbox (XSalsa20-Poly1305) under a fresh random nonce:
// one version byte (PROTECT_BLOB_VERSION), the nonce, then the sealed bytes with their tag.
// The key is 32 random bytes of the user in "Tpx Saga/protect.key" under $XDG_CONFIG_HOME (when
// it is absolute) or ~/.config.
//
// Where it differs from the Windows service:
// - the key is a file, not derived from the user's logon secret, and it does not roam: whoever
//   can read it can unseal the user's blobs, and a blob taken to another machine or account, or
//   kept after the key file is lost, cannot be unsealed;
// - the key file is made once, by the first CryptProtectData, with the folders it needs (made
//   with mode 0700), whole or not at all, and never replaced; a key file that is not a regular file of this user, of
//   mode 0600 and of 32 bytes, makes both calls fail (nothing is sealed, nothing is unsealed);
//   CryptUnprotectData never makes one;
// - a description, entropy, a prompt, the reserved pointer or any flag but
//   CRYPTPROTECT_UI_FORBIDDEN fail the call with ERROR_INVALID_PARAMETER; a blob of another
//   version, a cut or altered one fails with ERROR_INVALID_DATA; a key file that cannot be made
//   or is not as above fails with ERROR_ACCESS_DENIED; a library that cannot start or a lack of
//   memory fails with ERROR_GEN_FAILURE;
// - LocalFree takes only the blocks of these calls, and wipes them before giving them back.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32/WinTypes.h"

struct DATA_BLOB {
    DWORD cbData;
    BYTE* pbData;
};

using HLOCAL = void*;
struct CRYPTPROTECT_PROMPTSTRUCT;

inline constexpr DWORD CRYPTPROTECT_UI_FORBIDDEN = 0x1;

inline constexpr uint8_t PROTECT_BLOB_VERSION = 1;
inline constexpr const char* PROTECT_KEY_FOLDER = "Tpx Saga";
inline constexpr const char* PROTECT_KEY_FILE = "protect.key";

// Seals dataIn for the current user into *dataOut, a block to give back with LocalFree.
// Nonzero on success; on failure *dataOut is empty and GetLastError tells why.
BOOL CryptProtectData(DATA_BLOB* dataIn, const char16_t* description, DATA_BLOB* entropy, void* reserved,
                      CRYPTPROTECT_PROMPTSTRUCT* prompt, DWORD flags, DATA_BLOB* dataOut);
// Unseals a blob of CryptProtectData into *dataOut, a block to give back with LocalFree.
// Nonzero on success; on failure *dataOut is empty and GetLastError tells why.
BOOL CryptUnprotectData(DATA_BLOB* dataIn, char16_t** description, DATA_BLOB* entropy, void* reserved,
                        CRYPTPROTECT_PROMPTSTRUCT* prompt, DWORD flags, DATA_BLOB* dataOut);

// Wipes and frees a block of the calls above: null on success, the block itself when it is not
// one of theirs.
HLOCAL LocalFree(HLOCAL block);

// Zeroes memory in a way the compiler does not leave out.
void SecureZeroMemory(void* memory, size_t size);

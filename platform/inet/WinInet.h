// The WinINet calls of the HTTP client: a session, one GET by address, one read of its body, and
// the closing of both handles, over libcurl.
//
// Where it differs from WinINet:
// - only http:// and https:// addresses are opened, and redirects are followed at most
//   INTERNET_MAX_REDIRECTS times and only to http or https; anything else fails the open without
//   a connection;
// - the open runs the whole transfer: when it returns, the body is held by the request handle.
//   Only its first INTERNET_BODY_LIMIT bytes are kept (the rest is not downloaded), and reads
//   past them report the end of the body;
// - a transfer that breaks off after the reply's headers still opens, but its first read fails;
//   a redirect that cannot be followed fails the open, as WinINet's open follows redirects itself;
// - connect and total time-outs are explicit (INTERNET_CONNECT_TIMEOUT_MS, INTERNET_TOTAL_TIMEOUT_MS),
//   because the open blocks the calling thread;
// - certificates are always checked; the proxy comes from the environment (http_proxy and the
//   like), the one meaning of INTERNET_OPEN_TYPE_PRECONFIG here;
// - no extra request headers, proxies, asynchronous mode or other flags: such calls fail;
// - addresses are never written anywhere (they carry credentials), and there is no GetLastError;
// - the calls belong to one thread, the window thread.
#pragma once

#include <cstdint>

#include "platform/win32/WinTypes.h"

struct HINTERNET__;
using HINTERNET = HINTERNET__*;
using DWORD_PTR = uintptr_t;

inline constexpr DWORD INTERNET_OPEN_TYPE_PRECONFIG = 0;
inline constexpr DWORD INTERNET_FLAG_RELOAD = 0x80000000;

inline constexpr int INTERNET_MAX_REDIRECTS = 5;
inline constexpr uint32_t INTERNET_CONNECT_TIMEOUT_MS = 10000;
inline constexpr uint32_t INTERNET_TOTAL_TIMEOUT_MS = 30000;
inline constexpr DWORD INTERNET_BODY_LIMIT = 16535;

// The session: the agent becomes the User-Agent header (none when null). Null on failure.
HINTERNET InternetOpenW(const char16_t* agent, DWORD accessType, const char16_t* proxy, const char16_t* proxyBypass,
                        DWORD flags);

// One GET of the address, blocking until the body has arrived or the transfer failed.
// INTERNET_FLAG_RELOAD also asks proxies and caches for a fresh copy. Null on failure.
HINTERNET InternetOpenUrlW(HINTERNET session, const char16_t* url, const char16_t* headers, DWORD headersLength,
                           DWORD flags, DWORD_PTR context);

// Copies the next bytes of the body, up to toRead; *read = 0 at its end. Zero on failure.
BOOL InternetReadFile(HINTERNET request, void* buffer, DWORD toRead, DWORD* read);

// Closing a session also closes the requests it made. Zero for a handle that is not open.
BOOL InternetCloseHandle(HINTERNET handle);

// The library's process-wide state, which WinINet has no call for: counted, so that every
// successful startup needs one shutdown. The last shutdown closes whatever handles are left.
// Zero when the library cannot start.
BOOL InternetLayerStartup();
void InternetLayerShutdown();

// Test seam: the connect and total time-outs of the following opens, in milliseconds; 0 restores
// the default of that time-out.
void SetInternetTimeouts(uint32_t connectMs, uint32_t totalMs);

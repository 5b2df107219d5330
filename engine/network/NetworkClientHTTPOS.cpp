/*
 * Fetches a URL through WinInet, blocking, and hands the first block of the reply to the callback.
 * Session and request handles live only inside Request, which leaves Close and Release with
 * nothing to shut.
 */
#include "engine/network/NetworkClientHTTPOS.h"

#include <memory>
#include <new>

#include "platform/inet/WinInet.h"

static_assert(HTTP_REPLY_BYTES <= INTERNET_BODY_LIMIT, "the internet layer keeps less than one reply");

RESULT CNetworkClientHTTPOS::Release()
{
    Close();
    return CNetworkClientHTTP::Release();
}

RESULT CNetworkClientHTTPOS::Close() { return 0; }

RESULT CNetworkClientHTTPOS::Request(const char16_t* url)
{
    std::unique_ptr<char[]> reply(new (std::nothrow) char[HTTP_REPLY_BYTES]());
    if (!reply)
        return ERR_FAILED;

    HINTERNET session = InternetOpenW(u"WebForm 1", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (!session)
        return ERR_FAILED;
    HINTERNET request = InternetOpenUrlW(session, url, nullptr, 0, INTERNET_FLAG_RELOAD, 0);
    if (!request) {
        InternetCloseHandle(session);
        return ERR_FAILED;
    }

    // One read only: a longer reply is cut here, which the short score replies never are.
    DWORD read = 0;
    const bool received = InternetReadFile(request, reply.get(), HTTP_REPLY_BYTES, &read) != 0;
    InternetCloseHandle(request);
    InternetCloseHandle(session);
    // Both handles are already closed when the callback runs. The buffer dies when Request
    // returns, so the callback must copy whatever it wants to keep.
    if (received && m_pfnReply)
        m_pfnReply(reply.get(), static_cast<int32_t>(read), m_pReplyUser);
    return 0;
}

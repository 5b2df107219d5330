/*
 * Fetches web addresses with libcurl behind WinINet-style handles. InternetLayerStartup comes
 * first; InternetOpenW then makes a session with one curl handle, and InternetOpenUrlW blocks
 * while it runs a whole GET, with KeepBody gathering the reply in the Request. InternetReadFile
 * merely copies out of that stored body. Open handles stand in g_handles, which is how a closed
 * handle or one of the wrong kind is refused, and closing a session closes its requests too. The
 * table and the other globals carry no lock, so callers must keep these calls from overlapping.
 */
#include "platform/inet/WinInet.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/win32/WideChar.h"

struct HINTERNET__ {
    enum Kind { eSession, eRequest };
    explicit HINTERNET__(Kind kind) : m_eKind(kind) {}
    virtual ~HINTERNET__() = default;
    Kind m_eKind;
};

namespace {

struct Request;

struct Session : HINTERNET__ {
    Session() : HINTERNET__(eSession) {}
    ~Session() override
    {
        if (m_pCurl)
            curl_easy_cleanup(m_pCurl);
    }
    // Used again for each request of the session, one at a time; Configure wipes the options of
    // the one before.
    CURL* m_pCurl = nullptr;
    std::string m_agent;
    bool m_bHasAgent = false;
    std::vector<Request*> m_requests;
};

struct Request : HINTERNET__ {
    Request() : HINTERNET__(eRequest) {}
    Session* m_pSession = nullptr;
    // Part of the object, so the one allocation of the Request covers the body. The rule for the
    // counters is m_nRead <= m_nSize <= INTERNET_BODY_LIMIT.
    char m_body[INTERNET_BODY_LIMIT];
    size_t m_nSize = 0;
    size_t m_nRead = 0;
    bool m_bCapped = false; // the body went past the limit and the transfer was stopped there
    bool m_bBroken = false; // the reply's headers came, its body did not
};

constexpr const char* WEB_PROTOCOLS = "http,https";
constexpr long CURL_MIN_VERSION = 0x075500; // the first with the protocol lists by name

std::unordered_set<HINTERNET__*> g_handles;
int g_nStartups = 0;
uint32_t g_connectMs = INTERNET_CONNECT_TIMEOUT_MS;
uint32_t g_totalMs = INTERNET_TOTAL_TIMEOUT_MS;

// The table is asked before the handle is dereferenced, so a pointer that was already closed is
// just reported as not open.
bool IsOpen(HINTERNET handle, HINTERNET__::Kind kind)
{
    return handle && g_handles.contains(handle) && handle->m_eKind == kind;
}

void FreeRequest(Request* request)
{
    if (request->m_pSession) {
        auto& list = request->m_pSession->m_requests;
        list.erase(std::remove(list.begin(), list.end(), request), list.end());
    }
    g_handles.erase(request);
    delete request;
}

void FreeSession(Session* session)
{
    // Deleted here and not through FreeRequest, which would erase from the list this loop is
    // walking.
    for (Request* request : session->m_requests) {
        request->m_pSession = nullptr;
        g_handles.erase(request);
        delete request;
    }
    session->m_requests.clear();
    g_handles.erase(session);
    delete session;
}

// Folds the ASCII letters of text but not of prefix, so prefix must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
        if (c != prefix[i])
            return false;
    }
    return true;
}

// A web address without control characters, which could end the request line.
bool IsWebAddress(std::string_view url)
{
    if (!StartsWithNoCase(url, "http://") && !StartsWithNoCase(url, "https://"))
        return false;
    return std::none_of(url.begin(), url.end(), [](char c) {
        // As plain char, UTF-8 bytes from 0x80 up may be negative and would fall under the 0x20
        // test.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

// Called by libcurl for each piece of the body. With 100 bytes of room and 300 arriving, 100 are
// kept and 100 is returned, which libcurl turns into CURLE_WRITE_ERROR. A body that fits the limit
// exactly is not marked as capped.
size_t KeepBody(char* data, size_t size, size_t count, void* user)
{
    auto* request = static_cast<Request*>(user);
    const size_t bytes = size * count;
    const size_t room = INTERNET_BODY_LIMIT - request->m_nSize;
    const size_t kept = std::min(bytes, room);
    std::memcpy(request->m_body + request->m_nSize, data, kept);
    request->m_nSize += kept;
    if (kept < bytes)
        request->m_bCapped = true; // a short count stops the transfer
    return kept;
}

// Verbose output would show the address; it stays off, and this drops it should it ever be on.
int DropDebugOutput(CURL*, curl_infotype, char*, size_t, void*) { return 0; }

bool Configure(Session* session, Request* request, const std::string& url, curl_slist* headers)
{
    CURL* curl = session->m_pCurl;
    curl_easy_reset(curl);
    // FAILONERROR is 0, so a 404 page counts as a normal reply with a body. Redirects are followed
    // up to the limit and only to http or https. NOSIGNAL keeps libcurl from using signals for its
    // timeouts.
    bool ok = curl_easy_setopt(curl, CURLOPT_VERBOSE, 0L) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, &DropDebugOutput) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, WEB_PROTOCOLS) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, WEB_PROTOCOLS) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(INTERNET_MAX_REDIRECTS)) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(g_connectMs)) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(g_totalMs)) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_FAILONERROR, 0L) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &KeepBody) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_WRITEDATA, request) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_URL, url.c_str()) == CURLE_OK;
    if (ok && session->m_bHasAgent)
        ok = curl_easy_setopt(curl, CURLOPT_USERAGENT, session->m_agent.c_str()) == CURLE_OK;
    // libcurl does not copy this list, so it must live until the transfer is over.
    if (ok && headers)
        ok = curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers) == CURLE_OK;
    return ok;
}

} // namespace

HINTERNET InternetOpenW(const char16_t* agent, DWORD accessType, const char16_t* proxy, const char16_t* proxyBypass,
                        DWORD flags)
{
    if (accessType != INTERNET_OPEN_TYPE_PRECONFIG || proxy || proxyBypass || flags != 0)
        return nullptr;
    auto* session = new (std::nothrow) Session();
    if (!session)
        return nullptr;
    try {
        if (agent) {
            session->m_agent = Utf16ToUtf8(agent);
            session->m_bHasAgent = true;
        }
        session->m_pCurl = curl_easy_init();
        if (session->m_pCurl) {
            g_handles.insert(session);
            return session;
        }
    } catch (const std::bad_alloc&) {
    }
    // Reached when curl_easy_init gives null or memory runs out; the session is not in the table
    // in either case.
    delete session;
    return nullptr;
}

HINTERNET InternetOpenUrlW(HINTERNET session, const char16_t* url, const char16_t* headers, DWORD /*headersLength*/,
                           DWORD flags, DWORD_PTR /*context*/)
{
    if (!IsOpen(session, HINTERNET__::eSession) || !url || (headers && headers[0] != 0) ||
        (flags & ~INTERNET_FLAG_RELOAD) != 0)
        return nullptr;
    auto* open = static_cast<Session*>(session);

    std::string address;
    try {
        address = Utf16ToUtf8(url);
        open->m_requests.reserve(open->m_requests.size() + 1);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (!IsWebAddress(address))
        return nullptr;
    auto* request = new (std::nothrow) Request();
    if (!request)
        return nullptr;

    curl_slist* extra = nullptr;
    if (flags & INTERNET_FLAG_RELOAD) {
        extra = curl_slist_append(nullptr, "Cache-Control: no-cache");
        if (!extra) {
            delete request;
            return nullptr;
        }
    }

    // Stays as it is when Configure fails; with status 0 that ends in the no-reply case below.
    CURLcode code = CURLE_FAILED_INIT;
    long status = 0;
    if (Configure(open, request, address, extra)) {
        code = curl_easy_perform(open->m_pCurl);
        curl_easy_getinfo(open->m_pCurl, CURLINFO_RESPONSE_CODE, &status);
    }
    // The handle must not point at the list or the body once this call is over.
    curl_easy_reset(open->m_pCurl);
    curl_slist_free_all(extra);
    std::fill(address.begin(), address.end(), '\0');

    // A write error that KeepBody caused by reaching the limit is no failure: the capped body is
    // kept as the reply.
    const bool complete = code == CURLE_OK || (code == CURLE_WRITE_ERROR && request->m_bCapped);
    // No reply at all, or a redirect that was not followed through: the address did not open.
    if (!complete && (status == 0 || (status >= 300 && status < 400))) {
        delete request;
        return nullptr;
    }
    // An example is a 200 whose body times out: the handle is returned, but InternetReadFile fails
    // on it.
    request->m_bBroken = !complete;
    try {
        g_handles.insert(request);
    } catch (const std::bad_alloc&) {
        delete request;
        return nullptr;
    }
    request->m_pSession = open;
    open->m_requests.push_back(request); // room was reserved above
    return request;
}

// Hands out the body in order: 10 bytes read 4 at a time give 4, 4, 2, and then success with *read
// 0, which marks the end.
BOOL InternetReadFile(HINTERNET request, void* buffer, DWORD toRead, DWORD* read)
{
    if (read)
        *read = 0;
    if (!IsOpen(request, HINTERNET__::eRequest) || !read || (!buffer && toRead != 0))
        return 0;
    auto* open = static_cast<Request*>(request);
    if (open->m_bBroken)
        return 0;
    const size_t bytes = std::min<size_t>(toRead, open->m_nSize - open->m_nRead);
    // buffer may be null when toRead is 0.
    if (bytes != 0)
        std::memcpy(buffer, open->m_body + open->m_nRead, bytes);
    open->m_nRead += bytes;
    *read = static_cast<DWORD>(bytes);
    return 1;
}

BOOL InternetCloseHandle(HINTERNET handle)
{
    if (IsOpen(handle, HINTERNET__::eRequest)) {
        FreeRequest(static_cast<Request*>(handle));
        return 1;
    }
    if (IsOpen(handle, HINTERNET__::eSession)) {
        FreeSession(static_cast<Session*>(handle));
        return 1;
    }
    return 0;
}

BOOL InternetLayerStartup()
{
    // Counted, so startups and shutdowns must be paired. The version is that of the library loaded
    // at run time, and a failure leaves the count at 0.
    if (g_nStartups == 0) {
        const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
        if (!info || static_cast<long>(info->version_num) < CURL_MIN_VERSION)
            return 0;
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            return 0;
    }
    ++g_nStartups;
    return 1;
}

void InternetLayerShutdown()
{
    // Surplus calls are ignored, and only the shutdown that brings the count to 0 goes on to clean
    // up.
    if (g_nStartups == 0 || --g_nStartups != 0)
        return;
    // Requests go with their session, so freeing the sessions empties the table.
    while (!g_handles.empty()) {
        // Searched afresh each round, since FreeSession erases the session and its requests from
        // the table and their iterators with them.
        auto session = std::find_if(g_handles.begin(), g_handles.end(),
                                    [](HINTERNET__* h) { return h->m_eKind == HINTERNET__::eSession; });
        if (session == g_handles.end())
            break;
        FreeSession(static_cast<Session*>(*session));
    }
    // Comes last because the sessions' curl handles must be released before it.
    curl_global_cleanup();
}

// 0 brings back the default. Configure reads the values, so they take effect from the next
// request.
void SetInternetTimeouts(uint32_t connectMs, uint32_t totalMs)
{
    g_connectMs = connectMs ? connectMs : INTERNET_CONNECT_TIMEOUT_MS;
    g_totalMs = totalMs ? totalMs : INTERNET_TOTAL_TIMEOUT_MS;
}

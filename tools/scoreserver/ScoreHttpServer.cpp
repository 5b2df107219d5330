/*
 * Takes loopback connections one at a time, reads a request head under a size limit and a
 * deadline, and passes its host and target to ScoreService, whose answer becomes the reply body.
 * Listen has to succeed before Run, which waits on the listening socket, hands each accepted
 * connection to Serve and closes it afterwards. Serve fixes the deadline once and gives it to the
 * reading helpers, so slow clients do not get fresh time with each byte. Heads that cannot be used
 * are turned away without reaching the service.
 */
#include "tools/scoreserver/ScoreHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tools/scoreserver/ScoreService.h"

namespace {

using std::chrono::steady_clock;

// eGone covers a closed connection, a receive error and a passed deadline alike: Serve sends no
// reply and logs nothing for it.
enum class HeadRead { eRead, eMalformed, eTooLarge, eGone };

// strchr also finds the terminating zero of its string, so '\0' has to be ruled out first or it
// would pass as a token character.
bool IsTokenChar(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           (c != '\0' && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr);
}

bool IsToken(std::string_view text) { return !text.empty() && std::all_of(text.begin(), text.end(), IsTokenChar); }

// Where char is signed, bytes from 0x80 up are negative and would compare below 0x20. The cast
// keeps UTF-8 bytes from counting as control characters.
bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// For "  a b " first is 2 and the last kept character is at 4, so 4 - 2 + 1 = 3 characters remain:
// "a b". Text of nothing but spaces and tabs gives an empty view.
std::string_view TrimSpaces(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The action as one printable line: whatever the client put in it, the log keeps one line a request.
std::string Printable(std::string text)
{
    std::replace_if(text.begin(), text.end(), IsControl, '?');
    return text;
}

// Until the connection has bytes (or its end) to read, or the deadline; false at the deadline.
// A deadline already passed still reads what has come.
bool WaitToRead(int connection, steady_clock::time_point deadline)
{
    for (;;) {
        // Rounded up, because 0.4 ms cut to 0 would make poll give up before the deadline. The
        // floor of 0 matters too: a negative timeout makes poll wait without end. The time left is
        // worked out again after each interrupting signal, so signals do not stretch the wait.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - steady_clock::now());
        pollfd waiting{connection, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

HeadRead ReadHead(int connection, steady_clock::time_point deadline, ScoreHttpRequest& request)
{
    std::string head;
    size_t end = std::string::npos;
    while (end == std::string::npos) {
        if (head.size() >= ScoreHttpServer::MAX_HEAD_BYTES)
            return HeadRead::eTooLarge;
        if (!WaitToRead(connection, deadline))
            return HeadRead::eGone;
        char chunk[4096];
        const ssize_t got = ::recv(connection, chunk, sizeof chunk, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return HeadRead::eGone;
        // The blank line may be split between two reads, with "\r\n\r" at the end of one and "\n"
        // at the start of the next. Searching from 3 bytes before the new data finds it without
        // scanning the whole head again: with 100 bytes held, from 97.
        const size_t searched = head.size() < 3 ? 0 : head.size() - 3;
        head.append(chunk, static_cast<size_t>(got));
        end = head.find("\r\n\r\n", searched);
    }
    // The check in the loop sees only the size before a read, so the last chunk can carry the head
    // past the limit. With 65535 bytes held and 10 more that complete the head, the total of 65545
    // exceeds 65536 and is refused here.
    if (end + 4 > ScoreHttpServer::MAX_HEAD_BYTES)
        return HeadRead::eTooLarge;
    return ParseRequestHead(std::string_view(head).substr(0, end), request) ? HeadRead::eRead : HeadRead::eMalformed;
}

// send may take only part of the bytes, so it is repeated from where it stopped. On an error the
// rest is dropped without a report, since there is nobody left to tell.
void SendAll(int connection, const std::string& bytes)
{
    for (size_t sent = 0; sent < bytes.size();) {
        // MSG_NOSIGNAL: a client that has gone must not end the service.
        const ssize_t done = ::send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return;
        sent += static_cast<size_t>(done);
    }
}

void Reply(int connection, std::string_view status, const std::string& body)
{
    SendAll(connection, "HTTP/1.1 " + std::string(status) + "\r\nContent-Type: text/plain\r\nContent-Length: " +
                            std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
}

// A refusal leaves unread what the client still sends; closing on unread bytes resets the
// connection, and the client can lose the reply. So read on until it closes, or the deadline.
std::string Refuse(int connection, steady_clock::time_point deadline, std::string_view status, std::string_view what)
{
    // The reply goes out before the sending side is shut down. The shutdown tells the client that
    // nothing more will come, while its remaining bytes can still be received below.
    Reply(connection, status, {});
    ::shutdown(connection, SHUT_WR);
    char chunk[4096];
    while (WaitToRead(connection, deadline) && ::recv(connection, chunk, sizeof chunk, 0) > 0) {
    }
    return "(" + std::string(what) + ") -> " + std::string(status);
}

} // namespace

// Fills request as it goes, so after a false result its fields may be partly set and must not be
// used.
bool ParseRequestHead(std::string_view head, ScoreHttpRequest& request)
{
    request = {};
    size_t end = head.find("\r\n");
    const std::string_view line = head.substr(0, end);
    const size_t first = line.find(' ');
    // A missing first space is carried on as npos, so one test covers both spaces. For "GET /s?a=1
    // HTTP/1.1" they are at 3 and 10, and the target is the 6 characters between. A third space
    // ends up in version, which then matches neither accepted value.
    const size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    if (second == std::string_view::npos)
        return false;
    const std::string_view method = line.substr(0, first);
    const std::string_view target = line.substr(first + 1, second - first - 1);
    const std::string_view version = line.substr(second + 1);
    if (!IsToken(method) || target.empty() || std::any_of(target.begin(), target.end(), IsControl) ||
        (version != "HTTP/1.1" && version != "HTTP/1.0"))
        return false;

    bool hasHost = false;
    // end is the line break before the next header line, or npos after the last one, which ends
    // the loop. The name must run right up to the colon: a space is no token character, so "Host :
    // x" and lines that begin with a space are malformed.
    while (end != std::string_view::npos) {
        const size_t start = end + 2;
        end = head.find("\r\n", start);
        const std::string_view field = head.substr(start, end == std::string_view::npos ? end : end - start);
        const size_t colon = field.find(':');
        if (colon == std::string_view::npos || !IsToken(field.substr(0, colon)))
            return false;
        const std::string_view value = TrimSpaces(field.substr(colon + 1));
        if (std::any_of(value.begin(), value.end(), [](char c) { return IsControl(c) && c != '\t'; }))
            return false;
        if (EqualsIgnoringCase(field.substr(0, colon), "host")) {
            // The host is part of what the check value covers: without it nothing can be checked.
            if (hasHost || value.empty())
                return false;
            hasHost = true;
            request.m_host = std::string(value);
        }
    }
    request.m_method = std::string(method);
    request.m_target = std::string(target);
    return hasHost;
}

ScoreHttpServer::ScoreHttpServer(ScoreService& service, std::chrono::milliseconds requestTime)
    : m_service(service), m_requestTime(requestTime)
{
}

ScoreHttpServer::~ScoreHttpServer()
{
    if (m_listener >= 0)
        ::close(m_listener);
}

bool ScoreHttpServer::Listen(uint16_t port)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0)
        return false;
    const int yes = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    socklen_t length = sizeof address;
    // SO_REUSEADDR only helps when set before bind. getsockname reads the address back, because
    // for port 0 the real number is known only after bind.
    if (::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) != 0 ||
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 8) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // close may change errno, which the caller reads to say why listening failed, so it is
        // saved across the call.
        const int error = errno;
        ::close(listener);
        errno = error;
        return false;
    }
    // The former listener is closed only once the new one is ready, so a failed call leaves the
    // old socket and port in use.
    if (m_listener >= 0)
        ::close(m_listener);
    m_listener = listener;
    m_nPort = ntohs(address.sin_port);
    return true;
}

void ScoreHttpServer::Run(const std::function<bool()>& stopping, const std::function<void(const std::string&)>& log)
{
    while (!stopping()) {
        pollfd waiting{m_listener, POLLIN, 0};
        // A timeout and a signal both give 0 or less and lead back to stopping(), so a stop is
        // noticed without any client connecting.
        if (::poll(&waiting, 1, 200) <= 0)
            continue;
        const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        const std::string line = Serve(connection);
        ::close(connection);
        if (!line.empty())
            log(line);
    }
}

std::string ScoreHttpServer::Serve(int connection)
{
    const auto deadline = steady_clock::now() + m_requestTime;
    ScoreHttpRequest request;
    switch (ReadHead(connection, deadline, request)) {
    case HeadRead::eGone:
        return {};
    case HeadRead::eMalformed:
        return Refuse(connection, deadline, "400 Bad Request", "bad request");
    case HeadRead::eTooLarge:
        return Refuse(connection, deadline, "431 Request Header Fields Too Large", "request too large");
    case HeadRead::eRead:
        break;
    }
    if (request.m_method != "GET")
        return Refuse(connection, deadline, "405 Method Not Allowed", request.m_method);

    const std::string body = m_service.Answer(request.m_host, request.m_target);
    Reply(connection, "200 OK", body);
    // Answer records an entry for every call, so the list is not empty here, and its last entry is
    // this request as long as nothing else calls Answer on the same service in between.
    const std::string action = Printable(m_service.Received().back().Param("action"));
    return (action.empty() ? "(no action)" : action) + " -> " + body;
}

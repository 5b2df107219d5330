/*
 * Answers HTTP requests on loopback from one background thread, so that tests have a peer whose
 * behaviour they choose. A constructor binds and listens before it starts the thread, so a client
 * may connect as soon as the object exists. The thread takes connections one at a time: it reads
 * the request, records it under the mutex, picks the reply and sends it. Waiting for a client or
 * for a body delay goes in short ticks, between which the stop flag and the deadline are checked.
 */
#include "tests/support/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include "tools/scoreserver/ScoreService.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// The longest single poll or sleep, and so about how long a stop can go unnoticed during a wait.
constexpr milliseconds TICK{20};
// Checked before each read, so the buffer can pass it by at most one 4096-byte chunk.
constexpr size_t MAX_REQUEST_BYTES = 64 * 1024;

// Returns a TCP socket that is bound but not listening, with its port; the caller owns the
// descriptor.
int LoopbackSocket(uint16_t& port)
{
    // Clients of this process reach loopback directly, whatever proxy the environment names.
    ::setenv("no_proxy", "127.0.0.1", 1);
    ::setenv("NO_PROXY", "127.0.0.1", 1);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("cannot make a socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 has the system pick a free port; getsockname below writes the one picked back into
    // address.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        throw std::runtime_error("cannot bind a loopback port");
    }
    port = ntohs(address.sin_port);
    return fd;
}

// Changes A to Z only, whatever the locale: "Content-Type" becomes "content-type".
std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
    return text;
}

std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

const char* Reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    // Keeps the status line in three parts for other codes: 418 goes out as "HTTP/1.1 418 Status".
    default:
        return "Status";
    }
}

std::string LoopbackUrl(uint16_t port, const std::string& path)
{
    return "http://127.0.0.1:" + std::to_string(port) + path;
}

} // namespace

LoopbackReply LoopbackReply::Ok(std::string body, int status)
{
    LoopbackReply reply;
    reply.m_nStatus = status;
    reply.m_body = std::move(body);
    return reply;
}

LoopbackReply LoopbackReply::Redirect(std::string location, int status)
{
    LoopbackReply reply;
    reply.m_nStatus = status;
    reply.m_headers.emplace_back("Location", std::move(location));
    return reply;
}

LoopbackReply LoopbackReply::NeverAnswer()
{
    LoopbackReply reply;
    reply.m_eKind = eNeverAnswer;
    return reply;
}

LoopbackReply LoopbackReply::DropBeforeReply()
{
    LoopbackReply reply;
    reply.m_eKind = eDropBeforeReply;
    return reply;
}

LoopbackHttpServer::LoopbackHttpServer(std::vector<LoopbackReply> script, milliseconds lifetime)
    : m_script(std::move(script)), m_deadline(steady_clock::now() + lifetime)
{
    Start();
}

LoopbackHttpServer::LoopbackHttpServer(LoopbackReplyFunction reply, milliseconds lifetime)
    : m_replyFunction(std::move(reply)), m_deadline(steady_clock::now() + lifetime)
{
    Start();
}

void LoopbackHttpServer::Start()
{
    m_listener = LoopbackSocket(m_nPort);
    // A throw here leaves the constructor unfinished and the destructor does not run, so the
    // socket is closed by hand.
    if (::listen(m_listener, 8) != 0) {
        ::close(m_listener);
        throw std::runtime_error("cannot listen on a loopback port");
    }
    m_thread = std::thread(&LoopbackHttpServer::Run, this);
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // Run closes the listener and changes m_listener on its way out, so the thread is joined
    // before that member is read here.
    m_bStop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_listener >= 0)
        ::close(m_listener);
}

std::string LoopbackHttpServer::Url(const std::string& path) const { return LoopbackUrl(m_nPort, path); }

std::vector<LoopbackRequest> LoopbackHttpServer::Requests() const
{
    // The lock covers the copy, so a test may ask while the thread is still recording.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

// Replies go by order of connection, not by path. With a count of 2 the first request is sent to
// /hop1, the second to /hop2, and the third gets the last reply; a count of 0 gives the last reply
// alone.
std::vector<LoopbackReply> LoopbackHttpServer::RedirectChain(int count, LoopbackReply last)
{
    std::vector<LoopbackReply> script;
    for (int i = 1; i <= count; ++i)
        script.push_back(LoopbackReply::Redirect("/hop" + std::to_string(i)));
    script.push_back(std::move(last));
    return script;
}

LoopbackReplyFunction LoopbackHttpServer::ScoreServiceReplies(ScoreService& service)
{
    return [&service](const LoopbackRequest& request) {
        const auto host = request.m_headers.find("host");
        return LoopbackReply::Ok(
            service.Answer(host == request.m_headers.end() ? std::string() : host->second, request.m_target));
    };
}

bool LoopbackHttpServer::Stopping() const { return m_bStop.load() || steady_clock::now() >= m_deadline; }

bool LoopbackHttpServer::Wait(milliseconds time)
{
    const auto until = steady_clock::now() + time;
    while (steady_clock::now() < until) {
        if (Stopping())
            return false;
        // A wait of 50 ms sleeps about 20, 20 and 10, with a look at Stopping() between the
        // slices.
        std::this_thread::sleep_for(
            std::min(TICK, std::chrono::duration_cast<milliseconds>(until - steady_clock::now())));
    }
    return !Stopping();
}

void LoopbackHttpServer::Run()
{
    size_t served = 0;
    // A script ends the loop when it is used up; with a reply function only Stopping() does.
    while ((m_replyFunction || served < m_script.size()) && !Stopping()) {
        pollfd waiting{m_listener, POLLIN, 0};
        if (::poll(&waiting, 1, static_cast<int>(TICK.count())) <= 0)
            continue;
        const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        // Counted before anything is read, so Connections() can be larger than the number of
        // recorded requests.
        ++m_nConnections;
        // A connection uses up its script entry even when its request cannot be read.
        Serve(connection, served++);
        ::close(connection);
    }
    // Later clients are refused rather than left waiting.
    ::close(m_listener);
    m_listener = -1;
}

// Reads up to the blank line that ends the headers and does not interpret a body. False when the
// client hangs up, the server stops, the headers grow too long or the request line lacks its two
// spaces.
bool LoopbackHttpServer::ReadRequest(int connection, LoopbackRequest& request)
{
    std::string bytes;
    size_t end = std::string::npos;
    // The headers may arrive in pieces, so the whole buffer is searched each time; that also finds
    // an end split between two chunks.
    while ((end = bytes.find("\r\n\r\n")) == std::string::npos) {
        if (Stopping() || bytes.size() > MAX_REQUEST_BYTES)
            return false;
        pollfd waiting{connection, POLLIN, 0};
        if (::poll(&waiting, 1, static_cast<int>(TICK.count())) <= 0)
            continue;
        char chunk[4096];
        const ssize_t got = ::recv(connection, chunk, sizeof chunk, 0);
        if (got <= 0)
            return false;
        bytes.append(chunk, static_cast<size_t>(got));
    }

    size_t lineEnd = bytes.find("\r\n");
    const std::string requestLine = bytes.substr(0, lineEnd);
    const size_t space1 = requestLine.find(' ');
    // Without a first space the search starts at npos and finds nothing; npos + 1 would wrap to 0
    // and search from the beginning.
    const size_t space2 = requestLine.find(' ', space1 == std::string::npos ? space1 : space1 + 1);
    if (space1 == std::string::npos || space2 == std::string::npos)
        return false;
    request.m_method = requestLine.substr(0, space1);
    // For "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, so the target is the 6 characters from
    // 4.
    request.m_target = requestLine.substr(space1 + 1, space2 - space1 - 1);
    // The line break at end also closes the last header, so the find below succeeds for each start
    // before end. Only the first colon splits a line, which keeps the port in a Host value; a
    // repeated name keeps its last value.
    for (size_t start = lineEnd + 2; start < end; start = lineEnd + 2) {
        lineEnd = bytes.find("\r\n", start);
        const std::string line = bytes.substr(start, lineEnd - start);
        const size_t colon = line.find(':');
        if (colon != std::string::npos)
            request.m_headers[Lower(line.substr(0, colon))] = Trim(line.substr(colon + 1));
    }
    return true;
}

// A send may take only part of the bytes, so it is repeated from where the last one stopped.
bool LoopbackHttpServer::Send(int connection, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL: a client that has gone must not end the test program.
        const ssize_t done = ::send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        sent += static_cast<size_t>(done);
    }
    return true;
}

void LoopbackHttpServer::Serve(int connection, size_t index)
{
    LoopbackRequest request;
    if (!ReadRequest(connection, request))
        return;
    {
        // Recorded before the reply goes out, so a client that has its answer finds the request in
        // Requests(). The lock ends before the reply function runs, which may therefore call
        // Requests() itself.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back(request);
    }
    // Without a reply function, Run's loop condition keeps index inside the script.
    const LoopbackReply reply = m_replyFunction ? m_replyFunction(request) : m_script[index];

    if (reply.m_eKind == LoopbackReply::eDropBeforeReply)
        return;
    if (reply.m_eKind == LoopbackReply::eNeverAnswer) {
        // Until the client hangs up, or the server has to stop.
        while (!Stopping()) {
            pollfd waiting{connection, POLLIN, 0};
            if (::poll(&waiting, 1, static_cast<int>(TICK.count())) > 0) {
                // Further bytes are read and dropped; a result of 0 or less means that the client
                // has gone.
                char chunk[256];
                if (::recv(connection, chunk, sizeof chunk, 0) <= 0)
                    return;
            }
        }
        return;
    }

    std::string head = "HTTP/1.1 " + std::to_string(reply.m_nStatus) + " " + Reason(reply.m_nStatus) + "\r\n";
    for (const auto& [name, value] : reply.m_headers)
        head += name + ": " + value + "\r\n";
    // Gives the full length even when m_nBodyBytesSent cuts the body: with 4 of 10 bytes sent, the
    // client sees the connection close 6 bytes early.
    head += "Content-Length: " + std::to_string(reply.m_body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    if (!Send(connection, head))
        return;
    if (reply.m_bodyDelay.count() > 0 && !Wait(reply.m_bodyDelay))
        return;
    Send(connection, reply.m_body.substr(0, std::min(reply.m_nBodyBytesSent, reply.m_body.size())));
}

ClosedLoopbackPort::ClosedLoopbackPort() { m_socket = LoopbackSocket(m_nPort); }

ClosedLoopbackPort::~ClosedLoopbackPort() { ::close(m_socket); }

std::string ClosedLoopbackPort::Url(const std::string& path) const { return LoopbackUrl(m_nPort, path); }

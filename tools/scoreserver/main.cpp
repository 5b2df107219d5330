// scoreserver: the fake score service on 127.0.0.1, one connection at a time, until SIGINT or
// SIGTERM. It prints one line per request: its action and the reply, never a password.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/scoreserver/ScoreService.h"

namespace {

const char kUsage[] = "usage: scoreserver [--port PORT] [--prefix ABC]\n";
constexpr size_t MAX_HEAD_BYTES = 64 * 1024;
constexpr int READ_TIMEOUT_MS = 5000;

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int) { g_stop = 1; }

// The request line's target and the Host header of one request head; false when there is none.
bool ReadHead(int connection, std::string& method, std::string& target, std::string& host)
{
    std::string head;
    while (head.find("\r\n\r\n") == std::string::npos) {
        pollfd waiting{connection, POLLIN, 0};
        if (head.size() > MAX_HEAD_BYTES || ::poll(&waiting, 1, READ_TIMEOUT_MS) <= 0)
            return false;
        char chunk[4096];
        const ssize_t got = ::recv(connection, chunk, sizeof chunk, 0);
        if (got <= 0)
            return false;
        head.append(chunk, static_cast<size_t>(got));
    }
    const size_t lineEnd = head.find("\r\n");
    const std::string line = head.substr(0, lineEnd);
    const size_t first = line.find(' ');
    const size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
    if (second == std::string::npos)
        return false;
    method = line.substr(0, first);
    target = line.substr(first + 1, second - first - 1);
    for (size_t at = lineEnd + 2; at < head.size();) {
        const size_t end = head.find("\r\n", at);
        const std::string header = head.substr(at, end - at);
        if (header.size() > 5 && strncasecmp(header.c_str(), "host:", 5) == 0)
            host = header.substr(header.find_first_not_of(' ', 5));
        if (end == std::string::npos)
            break;
        at = end + 2;
    }
    return true;
}

void SendAll(int connection, const std::string& bytes)
{
    for (size_t sent = 0; sent < bytes.size();) {
        const ssize_t done = ::send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return;
        sent += static_cast<size_t>(done);
    }
}

void Serve(int connection, ScoreService& service)
{
    std::string method, target, host;
    if (!ReadHead(connection, method, target, host))
        return;
    const bool get = method == "GET";
    const std::string body = get ? service.Answer(host, target) : "";
    if (get) {
        const ScoreServiceEntry entry = service.Received().back();
        const std::string action = entry.Param("action");
        std::printf("%s -> %s\n", action.empty() ? "(no action)" : action.c_str(), body.c_str());
        std::fflush(stdout);
    }
    std::string reply = get ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 405 Method Not Allowed\r\n";
    reply += "Content-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
             "\r\nConnection: close\r\n\r\n" + body;
    SendAll(connection, reply);
}

} // namespace

int main(int argc, char** argv)
{
    long port = DEFAULT_SCORE_PORT;
    std::string prefix = DEMO_CRC_PREFIX;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--port" && i + 1 < argc) {
            char* end = nullptr;
            port = std::strtol(argv[++i], &end, 10);
            if (!end || *end || port < 1 || port > 65535) {
                std::fputs(kUsage, stderr);
                return 2;
            }
        } else if (arg == "--prefix" && i + 1 < argc && std::strlen(argv[i + 1]) == 3) {
            prefix = argv[++i];
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }

    struct sigaction action {};
    action.sa_handler = &OnSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (listener < 0 || ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) != 0 ||
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 8) != 0) {
        std::fprintf(stderr, "scoreserver: cannot listen on 127.0.0.1:%ld: %s\n", port, std::strerror(errno));
        return 1;
    }
    std::printf("scoreserver: serving http://127.0.0.1:%ld/score.php until stopped\n", port);
    std::fflush(stdout);

    ScoreService service(prefix);
    while (!g_stop) {
        pollfd waiting{listener, POLLIN, 0};
        if (::poll(&waiting, 1, 200) <= 0)
            continue;
        const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        Serve(connection, service);
        ::close(connection);
    }
    ::close(listener);
    return 0;
}

// The fake score service over HTTP: what it makes of a request head, and that no client, however
// broken or slow, keeps it from serving the next one.
#include "tools/scoreserver/ScoreHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/scoreserver/ScoreService.h"

namespace {

using namespace std::chrono_literals;

// A client of the server on 127.0.0.1. Reads give up after a while, so that a server that never
// answers fails the test rather than hanging it.
class Client {
public:
    explicit Client(uint16_t port) : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        const timeval guard{10, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        EXPECT_EQ(::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    ~Client() { Close(); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // False once the server has closed the connection.
    bool Send(const std::string& bytes)
    {
        for (size_t sent = 0; sent < bytes.size();) {
            const ssize_t done = ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (done <= 0)
                return false;
            sent += static_cast<size_t>(done);
        }
        return true;
    }

    // All the server sends until it closes; empty when it closes without a word.
    std::string Reply()
    {
        std::string reply;
        char chunk[4096];
        ssize_t got = 0;
        while ((got = ::recv(m_fd, chunk, sizeof chunk, 0)) > 0)
            reply.append(chunk, static_cast<size_t>(got));
        return reply;
    }

    void Close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

// The server listening on a free loopback port, serving on a thread of its own once started.
class TestServer {
public:
    explicit TestServer(std::chrono::milliseconds requestTime) : m_server(m_service, requestTime)
    {
        EXPECT_TRUE(m_server.Listen(0));
    }
    ~TestServer() { Stop(); }

    void Start()
    {
        m_thread = std::thread([this] {
            m_server.Run([this] { return m_bStop.load(); },
                         [this](const std::string& line) {
                             std::lock_guard<std::mutex> lock(m_mutex);
                             m_lines.push_back(line);
                         });
        });
    }
    void Stop()
    {
        m_bStop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

    uint16_t Port() const { return m_server.Port(); }
    const ScoreService& Service() const { return m_service; }
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }

private:
    ScoreService m_service;
    ScoreHttpServer m_server;
    std::atomic<bool> m_bStop{false};
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
    std::thread m_thread;
};

std::string UserTarget(int n)
{
    const std::string login = "user" + std::to_string(n);
    return "/score.php?action=set_user&login=" + login + "&password=pw&email=" + login + "%40example.org";
}

std::string Get(const std::string& target) { return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:18080\r\n\r\n"; }

std::string Answer(const std::string& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

TEST(ScoreHttpServerTest, ReadsTheRequestLineAndTheHostOrRefusesTheHead)
{
    struct Case {
        const char* name;
        std::string head;
        bool parsed;
        std::string target;
        std::string host;
    } const cases[] = {
        {"a request", "GET /score.php?a=1 HTTP/1.1\r\nHost: 127.0.0.1:18080", true, "/score.php?a=1",
         "127.0.0.1:18080"},
        {"a host among other headers, in other case, between spaces and tabs",
         "GET / HTTP/1.0\r\nAccept: */*\r\nhOsT:\t 127.0.0.1 \t\r\nX-Empty:", true, "/", "127.0.0.1"},
        {"a Host of spaces alone", "GET / HTTP/1.1\r\nHost:    ", false, "", ""},
        {"a Host without a value", "GET / HTTP/1.1\r\nHost:", false, "", ""},
        {"no Host", "GET / HTTP/1.1\r\nAccept: */*", false, "", ""},
        {"two Hosts", "GET / HTTP/1.1\r\nHost: a\r\nHost: b", false, "", ""},
        {"a header line without a colon", "GET / HTTP/1.1\r\nHost: a\r\nAccept", false, "", ""},
        {"a header without a name", "GET / HTTP/1.1\r\nHost: a\r\n: x", false, "", ""},
        {"a folded header line", "GET / HTTP/1.1\r\nHost: a\r\n more", false, "", ""},
        {"a control character in a value", "GET / HTTP/1.1\r\nHost: a\rb", false, "", ""},
        {"a request line of two parts", "GET /\r\nHost: a", false, "", ""},
        {"a request line of four parts", "GET / x HTTP/1.1\r\nHost: a", false, "", ""},
        {"two spaces in the request line", "GET  / HTTP/1.1\r\nHost: a", false, "", ""},
        {"another protocol", "GET / SPDY/3\r\nHost: a", false, "", ""},
        {"a method that is no token", "G\x01T / HTTP/1.1\r\nHost: a", false, "", ""},
        {"a control character in the target", "GET /a\tb HTTP/1.1\r\nHost: a", false, "", ""},
        {"nothing", "", false, "", ""},
    };
    for (const Case& c : cases) {
        ScoreHttpRequest request;
        EXPECT_EQ(ParseRequestHead(c.head, request), c.parsed) << c.name;
        if (c.parsed) {
            EXPECT_EQ(request.m_method, "GET") << c.name;
            EXPECT_EQ(request.m_target, c.target) << c.name;
            EXPECT_EQ(request.m_host, c.host) << c.name;
        }
    }
}

TEST(ScoreHttpServerTest, AnswersOrDropsWhatItCannotReadAndServesTheNextRequest)
{
    TestServer server(ScoreHttpServer::DEFAULT_REQUEST_TIME);
    server.Start();
    // More than the sockets' buffers hold, so that the client is still sending when it is refused.
    const std::string pad(256 * ScoreHttpServer::MAX_HEAD_BYTES, 'a');
    struct Case {
        const char* name;
        std::string sent;
        bool goesAway; // closes without reading a reply
        std::string status;
        std::string line;   // empty: none
        std::string served; // the target the service was given, empty: none
    } const cases[] = {
        {"a bad request line", "GET /score.php\r\nHost: 127.0.0.1\r\n\r\n", false, "HTTP/1.1 400 Bad Request\r\n",
         "(bad request) -> 400 Bad Request", ""},
        {"a Host of spaces alone", "GET / HTTP/1.1\r\nHost:   \r\n\r\n", false, "HTTP/1.1 400 Bad Request\r\n",
         "(bad request) -> 400 Bad Request", ""},
        {"a header without a value", "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept\r\n\r\n", false,
         "HTTP/1.1 400 Bad Request\r\n", "(bad request) -> 400 Bad Request", ""},
        {"a head over its size limit", "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pad: " + pad + "\r\n\r\n", false,
         "HTTP/1.1 431 Request Header Fields Too Large\r\n",
         "(request too large) -> 431 Request Header Fields Too Large", ""},
        {"another method", "POST /score.php HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", false,
         "HTTP/1.1 405 Method Not Allowed\r\n", "(POST) -> 405 Method Not Allowed", ""},
        {"half a request, then gone", "GET /score.php?action=set_user HTTP/1.1\r\nHo", true, "", "", ""},
        {"an action that would break the log's line", Get("/score.php?action=set%0Auser"), false, Answer("error"),
         "set?user -> error", "/score.php?action=set%0Auser"},
    };
    std::vector<std::string> lines;
    std::vector<std::string> targets;
    int n = 0;
    for (const Case& c : cases) {
        {
            // Closed once it has its reply, as a client does after "Connection: close".
            Client bad(server.Port());
            const bool sent = bad.Send(c.sent);
            if (!c.goesAway) {
                // All of it: a server that closes on what it has not read resets the connection.
                EXPECT_TRUE(sent) << c.name;
                EXPECT_EQ(bad.Reply().rfind(c.status, 0), 0u) << c.name;
            }
        }
        if (!c.line.empty())
            lines.push_back(c.line);
        if (!c.served.empty())
            targets.push_back(c.served);

        Client next(server.Port());
        next.Send(Get(UserTarget(++n)));
        EXPECT_EQ(next.Reply(), Answer("1")) << "after " << c.name;
        lines.push_back("set_user -> 1");
        targets.push_back(UserTarget(n));
    }

    server.Stop();
    EXPECT_EQ(server.Lines(), lines);
    std::vector<std::string> received;
    for (const ScoreServiceEntry& entry : server.Service().Received())
        received.push_back(entry.m_target);
    EXPECT_EQ(received, targets);
}

TEST(ScoreHttpServerTest, AClientThatKeepsSendingALittleIsDroppedAtItsRequestsDeadline)
{
    TestServer server(50ms);
    // Both wait in the listener's queue before the server starts, the slow one first.
    Client slow(server.Port());
    ASSERT_TRUE(slow.Send("GET /score.php?action=set_user HTTP/1.1\r\nX-Slow: "));
    Client next(server.Port());
    ASSERT_TRUE(next.Send(Get(UserTarget(1))));

    // A byte at a time, each well within the deadline: only a deadline for the whole request ends it.
    std::atomic<bool> stop{false};
    std::thread trickle([&] {
        while (!stop && slow.Send("a"))
            std::this_thread::sleep_for(5ms);
    });
    server.Start();
    EXPECT_EQ(next.Reply(), Answer("1"));
    stop = true;
    trickle.join();
    EXPECT_EQ(slow.Reply(), "");
    server.Stop();
    EXPECT_EQ(server.Lines(), std::vector<std::string>{"set_user -> 1"});
}

} // namespace

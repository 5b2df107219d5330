// A small HTTP/1.1 server on 127.0.0.1 for the network tests: it listens on a port of the
// system's choosing, answers each connection with the next reply of its script, or with what its
// reply function makes of the request, and records what it was sent.
//
// It serves one request per connection and closes it, so a client opens a fresh connection for
// every redirect. Once the script is used up, or its lifetime has passed, it stops listening by
// itself, and further connections are refused; a server with a reply function serves until its
// lifetime has passed. It runs on a thread of its own, which the
// destructor stops and joins.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct LoopbackReply {
    enum Kind {
        eAnswer,         // status line, headers, body
        eNeverAnswer,    // read the request, then say nothing until the client gives up
        eDropBeforeReply // read the request, then close without a word
    };

    Kind m_eKind = eAnswer;
    int m_nStatus = 200;
    std::vector<std::pair<std::string, std::string>> m_headers;
    std::string m_body;
    std::chrono::milliseconds m_bodyDelay{0};    // between the headers and the body
    size_t m_nBodyBytesSent = std::string::npos; // fewer: the body is cut there and the connection closed

    static LoopbackReply Ok(std::string body, int status = 200);
    static LoopbackReply Redirect(std::string location, int status = 302);
    static LoopbackReply NeverAnswer();
    static LoopbackReply DropBeforeReply();
};

struct LoopbackRequest {
    std::string m_method;
    std::string m_target;                         // path and query as sent
    std::map<std::string, std::string> m_headers; // names in lower case
};

class ScoreService;

// A request in, its reply out. It runs on the server's thread.
using LoopbackReplyFunction = std::function<LoopbackReply(const LoopbackRequest&)>;

class LoopbackHttpServer {
public:
    explicit LoopbackHttpServer(std::vector<LoopbackReply> script,
                                std::chrono::milliseconds lifetime = std::chrono::seconds(10));
    explicit LoopbackHttpServer(LoopbackReplyFunction reply,
                                std::chrono::milliseconds lifetime = std::chrono::seconds(10));
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    uint16_t Port() const { return m_nPort; }
    // "http://127.0.0.1:<port>" followed by the path.
    std::string Url(const std::string& path) const;

    std::vector<LoopbackRequest> Requests() const;
    size_t Connections() const { return m_nConnections.load(); }

    // A script of count redirects, each to the next ("/hop1", "/hop2", ...), then the last reply.
    static std::vector<LoopbackReply> RedirectChain(int count, LoopbackReply last);
    // Replies as the fake score service gives them, which must outlive the server.
    static LoopbackReplyFunction ScoreServiceReplies(ScoreService& service);

private:
    void Start();
    void Run();
    void Serve(int connection, size_t index);
    bool ReadRequest(int connection, LoopbackRequest& request);
    bool Send(int connection, const std::string& bytes);
    // Sleeps up to the time given; false when the server is asked to stop meanwhile.
    bool Wait(std::chrono::milliseconds time);
    bool Stopping() const;

    std::vector<LoopbackReply> m_script;
    LoopbackReplyFunction m_replyFunction;
    std::chrono::steady_clock::time_point m_deadline;
    int m_listener = -1;
    uint16_t m_nPort = 0;
    std::atomic<bool> m_bStop{false};
    std::atomic<size_t> m_nConnections{0};
    mutable std::mutex m_mutex;
    std::vector<LoopbackRequest> m_requests;
    std::thread m_thread;
};

// A port of 127.0.0.1 that refuses connections for as long as this object lives: bound, but
// never listening.
class ClosedLoopbackPort {
public:
    ClosedLoopbackPort();
    ~ClosedLoopbackPort();
    ClosedLoopbackPort(const ClosedLoopbackPort&) = delete;
    ClosedLoopbackPort& operator=(const ClosedLoopbackPort&) = delete;

    uint16_t Port() const { return m_nPort; }
    std::string Url(const std::string& path) const;

private:
    int m_socket = -1;
    uint16_t m_nPort = 0;
};

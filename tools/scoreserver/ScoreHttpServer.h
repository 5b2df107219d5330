// The fake score service over HTTP/1.1 on 127.0.0.1: one request per connection, one connection
// at a time. Each connection has one deadline for its whole request, so that a client that sends a
// little and stays holds the service no longer than that. A request that cannot be read is
// answered (400, or 431 when its head is too large) or dropped, and the next connection is served.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class ScoreService;

struct ScoreHttpRequest {
    std::string m_method;
    std::string m_target; // path and query as sent
    std::string m_host;   // the Host header's value, without the spaces around it
};

// The request line and header lines of a head, without the blank line that ends it; false when it
// is malformed: a request line that is not "METHOD TARGET HTTP/1.x", a header line that is not
// "name: value", or not exactly one Host with a value.
bool ParseRequestHead(std::string_view head, ScoreHttpRequest& request);

class ScoreHttpServer {
public:
    static constexpr size_t MAX_HEAD_BYTES = 64 * 1024;
    static constexpr std::chrono::milliseconds DEFAULT_REQUEST_TIME{5000};

    // The service must outlive the server; requestTime is each connection's deadline, from its accept.
    explicit ScoreHttpServer(ScoreService& service, std::chrono::milliseconds requestTime = DEFAULT_REQUEST_TIME);
    ~ScoreHttpServer();
    ScoreHttpServer(const ScoreHttpServer&) = delete;
    ScoreHttpServer& operator=(const ScoreHttpServer&) = delete;

    // Listens on 127.0.0.1:port, 0 for a port of the system's choosing; false, with errno set,
    // when it cannot.
    bool Listen(uint16_t port);
    uint16_t Port() const { return m_nPort; }

    // Serves connections one at a time until stopping() (asked at least every 200 ms) is true;
    // each answered request's line goes to log.
    void Run(const std::function<bool()>& stopping, const std::function<void(const std::string&)>& log);

    // Reads one request from the connection and answers it, within the request time. Returns the
    // line that tells what it was and what it got ("set_user -> 1"), never a password; empty when
    // the connection was dropped unanswered (closed or out of time before a whole head came).
    std::string Serve(int connection);

private:
    ScoreService& m_service;
    std::chrono::milliseconds m_requestTime;
    int m_listener = -1;
    uint16_t m_nPort = 0;
};

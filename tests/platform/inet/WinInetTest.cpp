/*
 * Drives the internet calls against small scripted HTTP servers on the loopback address, so
 * replies, delays, redirects and broken connections are under the test's control. The fixture
 * starts the layer and opens one session, Open turns a URL into a request handle under that
 * session, and ReadOnce fetches the body in a single call. Cases check both sides: what the caller
 * gets back, and which requests and connections the server recorded. Layer startups are counted
 * and the time-outs outlast a single request, so TearDown has to undo both for the next case.
 */
#include "platform/inet/WinInet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/WideChar.h"
#include "tests/support/LoopbackHttpServer.h"

namespace {

// Short enough that a server that never answers costs a fraction of a second.
constexpr uint32_t SHORT_TIMEOUT_MS = 300;

class WinInetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(InternetLayerStartup());
        m_session = InternetOpenW(u"WebForm 1", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
        ASSERT_NE(m_session, nullptr);
    }
    // The session is closed while the layer is still up. Cases that have already closed it set
    // m_session to null, and closing null merely returns false. The zeros put the default
    // time-outs back, so a short one from a case does not leak into the next.
    void TearDown() override
    {
        InternetCloseHandle(m_session);
        SetInternetTimeouts(0, 0);
        InternetLayerShutdown();
    }

    HINTERNET Open(const std::string& url, DWORD flags = INTERNET_FLAG_RELOAD)
    {
        return InternetOpenUrlW(m_session, Utf8ToUtf16(url).c_str(), nullptr, 0, flags, 0);
    }

    // The one read the program makes; false when it failed.
    bool ReadOnce(HINTERNET request, std::string& body)
    {
        // The buffer holds INTERNET_BODY_LIMIT bytes, so one read can take the longest body the
        // layer delivers.
        std::vector<char> buffer(INTERNET_BODY_LIMIT);
        DWORD read = 0xDEAD;
        const bool ok = InternetReadFile(request, buffer.data(), INTERNET_BODY_LIMIT, &read) != 0;
        // A failed read leaves the body empty, so rows that expect failure can compare against an
        // empty string.
        body.assign(buffer.data(), ok ? read : 0);
        return ok;
    }

    HINTERNET m_session = nullptr;
};

// Repeats the alphabet, so index 26 is 'a' again. A lost or doubled stretch shows up in the
// comparison unless its length is a multiple of 26, which a run of one letter would hide.
std::string Pattern(size_t size)
{
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>('a' + i % 26);
    return text;
}

TEST_F(WinInetTest, GetSendsTheRequestAndReadsTheBody)
{
    LoopbackHttpServer server({LoopbackReply::Ok("hello")});
    HINTERNET request = Open(server.Url("/score.php?action=set_user&login=x"));
    ASSERT_NE(request, nullptr);

    std::string body;
    EXPECT_TRUE(ReadOnce(request, body));
    EXPECT_EQ(body, "hello");
    EXPECT_TRUE(ReadOnce(request, body)); // the end of the body: success, no bytes
    EXPECT_EQ(body, "");
    EXPECT_TRUE(InternetCloseHandle(request));

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].m_method, "GET");
    EXPECT_EQ(requests[0].m_target, "/score.php?action=set_user&login=x");
    EXPECT_EQ(requests[0].m_headers.at("user-agent"), "WebForm 1");
    EXPECT_EQ(requests[0].m_headers.at("cache-control"), "no-cache");
    // Bodies arrive as sent: no compressed encodings are asked for.
    EXPECT_EQ(requests[0].m_headers.count("accept-encoding"), 0u);
}

TEST_F(WinInetTest, ServerBehavioursMapToOpenAndRead)
{
    // The 20000 bytes must stay above INTERNET_BODY_LIMIT, or the row about longer bodies would no
    // longer test the cut.
    const std::string big = Pattern(20000);
    LoopbackReply cut = LoopbackReply::Ok(Pattern(100));
    // The reply stands for 100 bytes of body but stops after 10, so the open succeeds and the read
    // must fail instead of passing off the 10 bytes as the whole.
    cut.m_nBodyBytesSent = 10;
    LoopbackReply slowBody = LoopbackReply::Ok("late");
    slowBody.m_bodyDelay = std::chrono::seconds(5);
    LoopbackReply quickBody = LoopbackReply::Ok("soon");
    quickBody.m_bodyDelay = std::chrono::milliseconds(20);

    // The two flags keep apart failures seen by the open and failures seen by the read. An error
    // status such as 404 or 500 counts as neither: its page is opened and read like any other.
    // Trouble before a reply arrives fails the open, while trouble inside the body fails the read.
    struct Case {
        const char* name;
        LoopbackReply reply;
        uint32_t totalMs; // 0: the default
        bool opens;
        bool reads;
        std::string body;
    } cases[] = {
        {"one byte", LoopbackReply::Ok("1"), 0, true, true, "1"},
        {"error page", LoopbackReply::Ok("-1", 404), 0, true, true, "-1"},
        {"server error", LoopbackReply::Ok("oops", 500), 0, true, true, "oops"},
        {"empty body", LoopbackReply::Ok(""), 0, true, true, ""},
        {"exactly the limit", LoopbackReply::Ok(Pattern(INTERNET_BODY_LIMIT)), 0, true, true,
         Pattern(INTERNET_BODY_LIMIT)},
        {"above the limit", LoopbackReply::Ok(big), 0, true, true, big.substr(0, INTERNET_BODY_LIMIT)},
        {"body within the time-out", quickBody, 0, true, true, "soon"},
        {"body broken off", cut, 0, true, false, ""},
        {"body after the time-out", slowBody, SHORT_TIMEOUT_MS, true, false, ""},
        {"no reply at all", LoopbackReply::DropBeforeReply(), 0, false, false, ""},
        {"never answers", LoopbackReply::NeverAnswer(), SHORT_TIMEOUT_MS, false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set for each row, so the 300 ms of one row do not carry over to the next, where zero
        // brings the default back.
        SetInternetTimeouts(0, c.totalMs);
        LoopbackHttpServer server({c.reply});
        HINTERNET request = Open(server.Url("/"));
        EXPECT_EQ(request != nullptr, c.opens);
        if (!request)
            continue;
        std::string body;
        EXPECT_EQ(ReadOnce(request, body), c.reads);
        EXPECT_EQ(body.size(), c.body.size());
        // Compared as a plain truth value so that a mismatch does not print thousands of
        // characters. The size check above already tells the lengths.
        EXPECT_TRUE(body == c.body);
        InternetCloseHandle(request);
    }
}

TEST_F(WinInetTest, RefusedConnectionFailsTheOpen)
{
    // Nothing listens on this port, so the connection itself is refused and no handle may come
    // back.
    ClosedLoopbackPort port;
    EXPECT_EQ(Open(port.Url("/")), nullptr);
}

TEST_F(WinInetTest, RedirectsAreFollowedFiveTimesAndOnlyToTheWeb)
{
    // The ftp row redirects to this server's port, so following that redirect would show up as a
    // connection here.
    LoopbackHttpServer other({LoopbackReply::Ok("no")});
    struct Case {
        const char* name;
        std::vector<LoopbackReply> script;
        bool opens;
        // Counts the first request too. Five hops make 1 + 5 = 6 requests. With six hops the sixth
        // request is answered by one more redirect, which is not followed, so the count is 6 again
        // but the open fails.
        size_t requests;
    } cases[] = {
        {"five hops", LoopbackHttpServer::RedirectChain(5, LoopbackReply::Ok("done")), true, 6},
        {"six hops", LoopbackHttpServer::RedirectChain(6, LoopbackReply::Ok("done")), false, 6},
        {"to a file", {LoopbackReply::Redirect("file:///etc/hostname"), LoopbackReply::Ok("no")}, false, 1},
        {"to ftp",
         {LoopbackReply::Redirect("ftp://127.0.0.1:" + std::to_string(other.Port()) + "/"), LoopbackReply::Ok("no")},
         false,
         1},
        {"see other", {LoopbackReply::Redirect("/next", 303), LoopbackReply::Ok("done")}, true, 2},
    };
    // Not const, because each script is moved into its server.
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackHttpServer server(std::move(c.script));
        HINTERNET request = Open(server.Url("/start"));
        EXPECT_EQ(request != nullptr, c.opens);
        EXPECT_EQ(server.Requests().size(), c.requests);
        if (request) {
            std::string body;
            EXPECT_TRUE(ReadOnce(request, body));
            EXPECT_EQ(body, "done");
            InternetCloseHandle(request);
        }
    }
    EXPECT_EQ(other.Connections(), 0u);

    LoopbackHttpServer hops(LoopbackHttpServer::RedirectChain(2, LoopbackReply::Ok("done")));
    HINTERNET request = Open(hops.Url("/start"));
    ASSERT_NE(request, nullptr);
    InternetCloseHandle(request);
    const auto requests = hops.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].m_target, "/hop1");
    EXPECT_EQ(requests[2].m_target, "/hop2");
    // The session's agent name must be sent again on redirected requests, not just on the first.
    EXPECT_EQ(requests[2].m_headers.at("user-agent"), "WebForm 1");
}

TEST_F(WinInetTest, OtherAddressesAreRefusedWithoutAConnection)
{
    LoopbackHttpServer server({LoopbackReply::Ok("ok")});
    // The refused addresses point at a live server where they can, so a refusal comes from the
    // address form and not from a dead port.
    const std::string hostPort = "127.0.0.1:" + std::to_string(server.Port());
    const std::string refused[] = {
        "file:///etc/hostname",
        "ftp://" + hostPort + "/",
        "dict://" + hostPort + "/d:word",
        "gopher://" + hostPort + "/",
        "telnet://" + hostPort,
        hostPort + "/",
        "//" + hostPort + "/",
        "http://" + hostPort + "/a\r\nX-Injected: 1",
        "",
    };
    for (const std::string& url : refused) {
        SCOPED_TRACE(url);
        EXPECT_EQ(Open(url), nullptr);
    }
    // Had any of them connected, it would have taken the server's one reply.
    HINTERNET request = Open("HTTP://" + hostPort + "/fine");
    ASSERT_NE(request, nullptr);
    InternetCloseHandle(request);
    ASSERT_EQ(server.Connections(), 1u);
    EXPECT_EQ(server.Requests().at(0).m_target, "/fine");
}

TEST_F(WinInetTest, HandlesAreCheckedAndGoWithTheirSession)
{
    LoopbackHttpServer server({LoopbackReply::Ok("abc")});
    HINTERNET request = Open(server.Url("/"));
    ASSERT_NE(request, nullptr);

    char buffer[8];
    DWORD read = 0;
    // Each of these calls is wrong in one respect: a handle of the wrong kind, a null where a
    // value is needed, or a header, flag, access type or proxy that the layer does not take.
    EXPECT_FALSE(InternetReadFile(m_session, buffer, sizeof buffer, &read));
    EXPECT_FALSE(InternetReadFile(request, buffer, sizeof buffer, nullptr));
    EXPECT_EQ(InternetOpenUrlW(request, u"http://127.0.0.1/", nullptr, 0, 0, 0), nullptr);
    EXPECT_EQ(InternetOpenUrlW(nullptr, u"http://127.0.0.1/", nullptr, 0, 0, 0), nullptr);
    EXPECT_EQ(InternetOpenUrlW(m_session, nullptr, nullptr, 0, 0, 0), nullptr);
    EXPECT_EQ(InternetOpenUrlW(m_session, u"http://127.0.0.1/", u"X-Extra: 1", 10, 0, 0), nullptr);
    EXPECT_EQ(InternetOpenUrlW(m_session, u"http://127.0.0.1/", nullptr, 0, 0x00000001, 0), nullptr);
    EXPECT_EQ(InternetOpenW(u"agent", 1, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(InternetOpenW(u"agent", INTERNET_OPEN_TYPE_PRECONFIG, u"proxy:8080", nullptr, 0), nullptr);
    EXPECT_EQ(InternetOpenW(u"agent", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0x10000000), nullptr);
    EXPECT_FALSE(InternetCloseHandle(nullptr));

    // Small reads walk through the body.
    EXPECT_TRUE(InternetReadFile(request, buffer, 2, &read));
    EXPECT_EQ(std::string(buffer, read), "ab");
    EXPECT_TRUE(InternetReadFile(request, buffer, 2, &read));
    EXPECT_EQ(std::string(buffer, read), "c");

    HINTERNET session = m_session;
    // Cleared so that TearDown does not close the same handle again.
    m_session = nullptr;
    EXPECT_TRUE(InternetCloseHandle(session));
    // Closing the session closed its request as well, so the request handle is now refused, and a
    // second close of either one fails.
    EXPECT_FALSE(InternetReadFile(request, buffer, sizeof buffer, &read));
    EXPECT_FALSE(InternetCloseHandle(request));
    EXPECT_FALSE(InternetCloseHandle(session));
}

TEST_F(WinInetTest, LastShutdownClosesWhatIsLeft)
{
    // The startup count goes from 1 to 2 here, back to 1 at the first shutdown, to 0 at the
    // second, and to 1 again at the end so that the fixture's own shutdown is matched.
    ASSERT_TRUE(InternetLayerStartup());
    HINTERNET session = InternetOpenW(nullptr, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    ASSERT_NE(session, nullptr);
    InternetLayerShutdown(); // the fixture's startup still holds
    LoopbackHttpServer server({LoopbackReply::Ok("still open")});
    HINTERNET request = InternetOpenUrlW(session, Utf8ToUtf16(server.Url("/")).c_str(), nullptr, 0, 0, 0);
    ASSERT_NE(request, nullptr);
    // The session was opened with no agent name and the request without the reload flag, so
    // neither header is sent.
    EXPECT_EQ(server.Requests().at(0).m_headers.count("user-agent"), 0u);
    EXPECT_EQ(server.Requests().at(0).m_headers.count("cache-control"), 0u);

    // The coming shutdown closes the fixture's session too, so its handle must not be used
    // afterwards.
    m_session = nullptr;
    InternetLayerShutdown();
    EXPECT_FALSE(InternetCloseHandle(request));
    EXPECT_FALSE(InternetCloseHandle(session));
    ASSERT_TRUE(InternetLayerStartup()); // for the fixture's shutdown
}

} // namespace

#include "engine/network/NetworkEngineOS.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/ModuleRegistry.h"
#include "core/World.h"
#include "core/WorldData.h"
#include "engine/network/NetworkClientHTTPOS.h"
#include "platform/inet/WinInet.h"
#include "platform/win32/WideChar.h"
#include "tests/support/LoopbackHttpServer.h"

namespace {

constexpr uint32_t SHORT_TIMEOUT_MS = 300;

struct Reply {
    std::string body;
    uintptr_t user;
};

class NetworkEngineOSTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pData = std::make_unique<WorldData>();
        m_pEngine = std::make_unique<CNetworkEngineOS>(m_pData.get());
        ASSERT_EQ(m_pEngine->Load(nullptr), 0);
        m_pClient = m_pEngine->CreateClientHTTP(&OnReply, reinterpret_cast<uintptr_t>(this));
        ASSERT_NE(m_pClient, nullptr);
    }
    void TearDown() override
    {
        SetInternetTimeouts(0, 0);
        m_pEngine->Unload();
    }

    static void OnReply(const char* data, int32_t size, uintptr_t user)
    {
        auto* self = reinterpret_cast<NetworkEngineOSTest*>(user);
        self->m_replies.push_back({std::string(data, static_cast<size_t>(size)), user});
        if (!self->m_nextUrl.empty()) {
            const std::u16string next = Utf8ToUtf16(self->m_nextUrl);
            self->m_nextUrl.clear();
            self->m_nNestedResult = self->m_pClient->Request(next.c_str());
        }
    }

    RESULT Request(const std::string& url) { return m_pClient->Request(Utf8ToUtf16(url).c_str()); }

    std::unique_ptr<WorldData> m_pData;
    std::unique_ptr<CNetworkEngineOS> m_pEngine;
    CNetworkClientHTTP* m_pClient = nullptr;
    std::vector<Reply> m_replies;
    std::string m_nextUrl; // requested from inside the next reply, as the score client does
    RESULT m_nNestedResult = 1;
};

std::string Pattern(size_t size)
{
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>('0' + i % 10);
    return text;
}

TEST_F(NetworkEngineOSTest, RequestHandsTheReplyToTheCallback)
{
    const std::string big = Pattern(20000);
    LoopbackReply cut = LoopbackReply::Ok(Pattern(50));
    cut.m_nBodyBytesSent = 20;

    struct Case {
        const char* name;
        std::vector<LoopbackReply> script; // empty: a closed port
        const char* path;
        uint32_t totalMs; // 0: the default
        RESULT result;
        bool called;
        std::string body;
    } cases[] = {
        {"accepted", {LoopbackReply::Ok("1")}, "/", 0, 0, true, "1"},
        {"refused", {LoopbackReply::Ok("-2")}, "/", 0, 0, true, "-2"},
        {"error page", {LoopbackReply::Ok("-1", 404)}, "/", 0, 0, true, "-1"},
        {"empty body", {LoopbackReply::Ok("")}, "/", 0, 0, true, ""},
        {"above the cap", {LoopbackReply::Ok(big)}, "/", 0, 0, true, big.substr(0, HTTP_REPLY_BYTES)},
        {"body broken off", {cut}, "/", 0, 0, false, ""},
        {"closed port", {}, "/", 0, ERR_FAILED, false, ""},
        {"never answers", {LoopbackReply::NeverAnswer()}, "/", SHORT_TIMEOUT_MS, ERR_FAILED, false, ""},
        {"redirect to a file", {LoopbackReply::Redirect("file:///etc/hostname")}, "/", 0, ERR_FAILED, false, ""},
        {"redirected reply", LoopbackHttpServer::RedirectChain(1, LoopbackReply::Ok("2")), "/", 0, 0, true, "2"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_replies.clear();
        SetInternetTimeouts(0, c.totalMs);
        std::unique_ptr<LoopbackHttpServer> server;
        std::unique_ptr<ClosedLoopbackPort> closed;
        std::string url;
        if (c.script.empty()) {
            closed = std::make_unique<ClosedLoopbackPort>();
            url = closed->Url(c.path);
        } else {
            server = std::make_unique<LoopbackHttpServer>(std::move(c.script));
            url = server->Url(c.path);
        }
        EXPECT_EQ(Request(url), c.result);
        ASSERT_EQ(m_replies.size(), c.called ? 1u : 0u);
        if (c.called) {
            EXPECT_EQ(m_replies[0].body.size(), c.body.size());
            EXPECT_TRUE(m_replies[0].body == c.body);
            EXPECT_EQ(m_replies[0].user, reinterpret_cast<uintptr_t>(this));
        }
        if (server && !server->Requests().empty()) {
            EXPECT_EQ(server->Requests()[0].m_headers.at("user-agent"), "WebForm 1");
        }
    }
}

TEST_F(NetworkEngineOSTest, OnlyWebAddressesAreRequested)
{
    LoopbackHttpServer server({LoopbackReply::Ok("1")});
    EXPECT_EQ(m_pClient->Request(u"file:///etc/hostname"), ERR_FAILED);
    EXPECT_EQ(Request("ftp://127.0.0.1:" + std::to_string(server.Port()) + "/"), ERR_FAILED);
    EXPECT_EQ(m_pClient->Request(nullptr), ERR_FAILED);
    EXPECT_TRUE(m_replies.empty());
    EXPECT_EQ(server.Connections(), 0u);
}

TEST_F(NetworkEngineOSTest, AClientWithoutCallbackDropsTheReply)
{
    CNetworkClientHTTP* silent = m_pEngine->CreateClientHTTP(nullptr, 0);
    ASSERT_NE(silent, nullptr);
    LoopbackHttpServer server({LoopbackReply::Ok("1")});
    EXPECT_EQ(silent->Request(Utf8ToUtf16(server.Url("/quiet")).c_str()), 0);
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_TRUE(m_replies.empty());
}

TEST_F(NetworkEngineOSTest, TheCallbackMaySendTheNextRequest)
{
    LoopbackHttpServer first({LoopbackReply::Ok("1")});
    LoopbackHttpServer second({LoopbackReply::Ok("2")});
    m_nextUrl = second.Url("/next");
    EXPECT_EQ(Request(first.Url("/first")), 0);
    EXPECT_EQ(m_nNestedResult, 0);
    ASSERT_EQ(m_replies.size(), 2u);
    EXPECT_EQ(m_replies[0].body, "1");
    EXPECT_EQ(m_replies[1].body, "2");
}

TEST_F(NetworkEngineOSTest, NoPartOfTheAddressReachesTheErrorStream)
{
    const std::string secret = "hunter2-very-secret";
    const std::string query = "/score.php?action=set_user&login=player&password=" + secret;
    ClosedLoopbackPort closed;
    LoopbackHttpServer server({LoopbackReply::Ok("1"), LoopbackReply::Redirect("file:///etc/hostname?p=" + secret),
                               LoopbackReply::NeverAnswer()});
    SetInternetTimeouts(0, SHORT_TIMEOUT_MS);

    ::testing::internal::CaptureStderr();
    Request(server.Url(query));
    Request(server.Url(query));
    Request(server.Url(query));
    Request(closed.Url(query));
    Request("gopher://127.0.0.1:1" + query);
    const std::string output = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(output.find(secret), std::string::npos) << output;
    EXPECT_EQ(output.find("password"), std::string::npos) << output;
    EXPECT_EQ(server.Requests().size(), 3u);
}

TEST_F(NetworkEngineOSTest, ListsKeepWhatTheModuleMade)
{
    CNetworkClientTCP* tcpClient = m_pEngine->CreateClientTCP();
    CNetworkServerTCP* tcpServer = m_pEngine->CreateServerTCP();
    CNetworkClientUDP* udpClient = m_pEngine->CreateClientUDP();
    CNetworkServerUDP* udpServer = m_pEngine->CreateServerUDP();
    ASSERT_TRUE(tcpClient && tcpServer && udpClient && udpServer);
    EXPECT_EQ(m_pEngine->m_listNertworkClientHTTP.GetFirst(), reinterpret_cast<uintptr_t>(m_pClient));
    EXPECT_EQ(m_pEngine->m_listNertworkClientTCP.GetFirst(), reinterpret_cast<uintptr_t>(tcpClient));
    EXPECT_EQ(m_pEngine->m_listNertworkServerTCP.GetFirst(), reinterpret_cast<uintptr_t>(tcpServer));
    EXPECT_EQ(m_pEngine->m_listNertworkClientUDP.GetFirst(), reinterpret_cast<uintptr_t>(udpClient));
    EXPECT_EQ(m_pEngine->m_listNertworkServerUDP.GetFirst(), reinterpret_cast<uintptr_t>(udpServer));

    // Destroying: null fails, a stranger is left alone, one of ours goes.
    EXPECT_EQ(m_pEngine->DestroyClientHTTP(nullptr), ERR_FAILED);
    EXPECT_EQ(m_pEngine->DestroyServerUDP(nullptr), ERR_FAILED);
    CNetworkClientHTTPOS stranger(m_pData.get());
    EXPECT_EQ(m_pEngine->DestroyClientHTTP(&stranger), 0);
    EXPECT_EQ(m_pEngine->m_listNertworkClientHTTP.GetFirst(), reinterpret_cast<uintptr_t>(m_pClient));
    EXPECT_EQ(m_pEngine->DestroyClientTCP(tcpClient), 0);
    EXPECT_EQ(m_pEngine->m_listNertworkClientTCP.GetFirst(), 0u);
    EXPECT_EQ(m_pEngine->DestroyClientHTTP(m_pClient), 0);
    EXPECT_EQ(m_pEngine->m_listNertworkClientHTTP.GetFirst(), 0u);

    // Unload deletes the rest (the leak checker sees the ones it would miss).
    m_pClient = m_pEngine->CreateClientHTTP(&OnReply, 0);
    EXPECT_EQ(m_pEngine->Unload(), 0);
    EXPECT_EQ(m_pEngine->m_listNertworkClientHTTP.GetFirst(), 0u);
    EXPECT_EQ(m_pEngine->m_listNertworkServerTCP.GetFirst(), 0u);
    EXPECT_EQ(m_pEngine->m_listNertworkClientUDP.GetFirst(), 0u);
    EXPECT_EQ(m_pEngine->m_listNertworkServerUDP.GetFirst(), 0u);
}

TEST(NetworkModuleOS, RegistersTheDefaultOSNetworkRow)
{
    EXPECT_EQ(RegisterNetworkModuleOS(nullptr), ERR_FAILED);

    CWorld world;
    WorldData* data = world.m_pWorldData;
    ASSERT_EQ(RegisterNetworkModuleOS(&world), 0);
    ModuleEntry** entries = data->m_apRegistry[MODULE_NETWORK];
    ASSERT_NE(entries, nullptr);
    ASSERT_NE(entries[0], nullptr);
    EXPECT_EQ(entries[1], nullptr);
    const ModuleEntry entry = *entries[0];
    ASSERT_EQ(entry.m_pDescriptor, &g_aNetworkModuleDescriptors[1]);
    EXPECT_EQ(std::u16string(entry.m_pDescriptor->m_szLongName), u"Default OS Network");
    EXPECT_EQ(entry.m_pfnDestroy, &DestroyModule);

    // The module publishes its device word while it lives.
    CWorldObject* module = entry.m_pfnCreate(data);
    auto* engine = dynamic_cast<CNetworkEngineOS*>(module);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(data->m_pNetworkDevice, &engine->m_dwDevice);
    EXPECT_EQ(engine->m_dwDevice, 0u);
    EXPECT_EQ(engine->Load(nullptr), 0);
    EXPECT_EQ(engine->Unload(), 0);
    entry.m_pfnDestroy(module);
    EXPECT_EQ(data->m_pNetworkDevice, nullptr);
}

// In a child whose address space is capped where it stands and whose heap is used up, so that the
// registry's allocation is the one that fails. The sanitizers' allocators reserve their own space
// and end the process instead of failing, so there the test cannot run.
TEST(NetworkModuleOS, RegistrationWithoutMemoryIsOutOfMemory)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "needs the C library's own allocator";
#else
    CWorld world;
    const pid_t child = fork();
    if (child == 0) {
        char statm[64] = {};
        const int fd = open("/proc/self/statm", O_RDONLY);
        if (fd < 0 || read(fd, statm, sizeof statm - 1) <= 0)
            _exit(3);
        close(fd);
        // Some room above what is mapped, for the stack of the calls below.
        const rlim_t mapped = static_cast<rlim_t>(std::strtoull(statm, nullptr, 10)) * sysconf(_SC_PAGESIZE);
        const rlimit cap{mapped + (256 << 10), mapped + (256 << 10)};
        if (setrlimit(RLIMIT_AS, &cap) != 0)
            _exit(3);
        void* volatile block = nullptr; // kept, so that the compiler cannot drop the allocations
        for (size_t size : {size_t{1} << 16, size_t{4096}, size_t{256}, size_t{16}, size_t{1}})
            do
                block = std::malloc(size);
            while (block);
        _exit(RegisterNetworkModuleOS(&world) == ERR_OUT_OF_MEMORY ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
#endif
}

} // namespace

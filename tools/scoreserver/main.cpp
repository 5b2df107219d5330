// scoreserver: the fake score service on 127.0.0.1, one connection at a time, until SIGINT or
// SIGTERM. It prints one line per request: its action and the reply, never a password.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/scoreserver/ScoreHttpServer.h"
#include "tools/scoreserver/ScoreService.h"

namespace {

const char kUsage[] = "usage: scoreserver [--port PORT] [--prefix ABC]\n";

// A signal handler may safely write only a few kinds of objects; this type is one of them. The
// handler just sets the flag, and Run sees it through stopping().
volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int) { g_stop = 1; }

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
            // *end is not zero when characters follow the number, as in "80x". An empty argument
            // parses as 0 and fails the range test.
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

    // The server keeps a reference to the service, so the service is declared first and destroyed
    // last.
    ScoreService service(prefix);
    ScoreHttpServer server(service);
    if (!server.Listen(static_cast<uint16_t>(port))) {
        std::fprintf(stderr, "scoreserver: cannot listen on 127.0.0.1:%ld: %s\n", port, std::strerror(errno));
        return 1;
    }
    std::printf("scoreserver: serving http://127.0.0.1:%ld/score.php until stopped\n", port);
    // Into a pipe or a file stdout is usually fully buffered; flushing here and after each log
    // line lets a reader see the lines at once.
    std::fflush(stdout);

    server.Run([] { return g_stop != 0; },
               [](const std::string& line) {
                   std::printf("%s\n", line.c_str());
                   std::fflush(stdout);
               });
    return 0;
}

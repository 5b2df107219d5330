// The soak: the whole demo played again and again for a while by one world, as a player who never
// quits plays it, its resident memory sampled after every loop. Memory is flat when no sample after
// the first loop exceeds the first by more than 5 %; after the world's Unload every resource list
// is empty.
//
//     demo_soak SECONDS [direct3d8|opengl|null]
//
// The renderer is the Direct3D 8 module on its GL back end unless another is named; the GL ones
// need an X display.
#include <gtest/gtest.h>
#include <malloc.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/e2e/DemoPlay.h"
#include "tests/support/ProcessStatus.h"

namespace {

int g_seconds = 60;
ScriptedPlayer::Renderer g_renderer = ScriptedPlayer::Renderer::DIRECT3D8;

// Resident set size in kB, from the kernel's own account of the process, once the allocator has
// given back what it keeps free: what stays is what the process holds.
long ResidentKilobytes()
{
    malloc_trim(0);
    const int64_t bytes = ProcessStatusBytes("VmRSS");
    return bytes < 0 ? -1 : static_cast<long>(bytes / 1024);
}

TEST(DemoSoak, MemoryStaysFlatAndTheUnloadLeavesNothing)
{
    if (g_renderer != ScriptedPlayer::Renderer::NULL_BACKEND && !std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display";
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(g_seconds);
    DemoPlay play(g_renderer);
    play.m_demo.UseAudio();
    play.BeginAtLogo();
    if (HasFatalFailure())
        return;
    // Each loop from the menu through the whole demo back to it.
    std::vector<long> samples;
    do {
        const auto started = std::chrono::steady_clock::now();
        play.VisitOptions();
        play.PlayThrough();
        if (HasFailure())
            return;
        ASSERT_EQ(play.m_player.State(), STATE_MENU);
        samples.push_back(ResidentKilobytes());
        const auto took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::printf("loop %zu: %.1f s, resident %ld kB\n", samples.size(), took, samples.back());
        std::fflush(stdout);
    } while (std::chrono::steady_clock::now() < until);
    ASSERT_EQ(play.m_demo.Unload(), 0);
    ExpectNoResourcesLeft(play.m_player);

    ASSERT_GT(samples.front(), 0) << "no resident size";
    long highest = samples.front();
    for (const long sample : samples)
        highest = std::max(highest, sample);
    std::printf("%zu loops; first %ld kB, highest %ld kB (%+.2f %%)\n", samples.size(), samples.front(), highest,
                100.0 * static_cast<double>(highest - samples.front()) / static_cast<double>(samples.front()));
    for (size_t i = 1; i < samples.size(); ++i)
        EXPECT_LE(samples[i] * 100, samples.front() * 105) << "loop " << i + 1 << " grew past 5 %";
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (argc > 1)
        g_seconds = std::atoi(argv[1]);
    if (argc > 2) {
        const std::string name = argv[2];
        if (name == "opengl")
            g_renderer = ScriptedPlayer::Renderer::OPENGL;
        else if (name == "null")
            g_renderer = ScriptedPlayer::Renderer::NULL_BACKEND;
        else if (name != "direct3d8") {
            std::fprintf(stderr, "usage: %s SECONDS [direct3d8|opengl|null]\n", argv[0]);
            return 2;
        }
    }
    if (g_seconds <= 0) {
        std::fprintf(stderr, "usage: %s SECONDS [direct3d8|opengl|null]\n", argv[0]);
        return 2;
    }
    return RUN_ALL_TESTS();
}

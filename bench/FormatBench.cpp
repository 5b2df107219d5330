// The program's formatter against snprintf on the formats the program uses most.
#include <benchmark/benchmark.h>

#include "bench/support/BenchRatio.h"

#include <cstdio>

#include "core/Format.h"

namespace {

// Both path benchmarks take the same two strings and integer, but this one writes UTF-16 units
// where its counterpart writes bytes.
void BM_FormatPath(benchmark::State& state)
{
    char16_t out[260];
    for (auto _ : state) {
        FormatString(out, u"%s%s_level_%d.obj.3dx", u"_raw.full.Win32/", u"Tarvimond", 12);
        // Makes the buffer count as used, so the compiler can't drop the formatting as dead work.
        benchmark::DoNotOptimize(out);
    }
}

void BM_SnprintfPath(benchmark::State& state)
{
    char out[260];
    for (auto _ : state) {
        // Yields _raw.full.Win32/Tarvimond_level_12.obj.3dx, 42 characters plus the terminator.
        std::snprintf(out, sizeof out, "%s%s_level_%d.obj.3dx", "_raw.full.Win32/", "Tarvimond", 12);
        benchmark::DoNotOptimize(out);
    }
}

void BM_FormatNumbers(benchmark::State& state)
{
    char16_t out[64];
    for (auto _ : state) {
        FormatString(out, u"%02d:%02d %.02f %x", 7, 45, 12.5, 0xBEEFu);
        benchmark::DoNotOptimize(out);
    }
}

void BM_SnprintfNumbers(benchmark::State& state)
{
    char out[64];
    for (auto _ : state) {
        // Covers zero padding, fixed decimals and lower-case hex: 07:45 12.50 beef.
        std::snprintf(out, sizeof out, "%02d:%02d %.02f %x", 7, 45, 12.5, 0xBEEFu);
        benchmark::DoNotOptimize(out);
    }
}

BENCHMARK(BM_FormatPath);
BENCHMARK(BM_SnprintfPath);
BENCHMARK(BM_FormatNumbers);
BENCHMARK(BM_SnprintfNumbers);

} // namespace

// The quoted names must match the functions registered above, so rename both together.
BENCH_RATIO("FormatString/snprintf, path", "BM_FormatPath", "BM_SnprintfPath");
BENCH_RATIO("FormatString/snprintf, numbers", "BM_FormatNumbers", "BM_SnprintfNumbers");

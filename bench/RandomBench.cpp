// The world's MT19937 against the standard library's engine.
#include <benchmark/benchmark.h>

#include "bench/support/BenchRatio.h"

#include <memory>
#include <random>

#include "core/Random.h"
#include "core/WorldData.h"

namespace {

// Draws one number per iteration from each generator. Both are seeded with 5489, the default seed
// of std::mt19937, before the loop, so the ratio compares the cost of a draw and leaves out the
// seeding.
void BM_NextRandom(benchmark::State& state)
{
    auto world = std::make_unique<WorldData>();
    SeedRandom(world.get(), 5489);
    for (auto _ : state)
        benchmark::DoNotOptimize(NextRandom(world.get()));
}

void BM_StdMt19937(benchmark::State& state)
{
    std::mt19937 engine(5489);
    for (auto _ : state)
        benchmark::DoNotOptimize(engine());
}

} // namespace

BENCHMARK(BM_NextRandom);
BENCHMARK(BM_StdMt19937);

BENCH_RATIO("NextRandom/std::mt19937", "BM_NextRandom", "BM_StdMt19937");

// Settings lookups scan the text from its first byte, so a key's cost grows with its position.
#include <benchmark/benchmark.h>

#include "bench/support/BenchRatio.h"

#include "core/DefaultSettingsTexts.h"
#include "core/MemoryParameterFile.h"

namespace {

// Each benchmark shares this one reader. It is built on the first call, which they make before
// their timed loops, so construction is never measured. The text is declared first because the
// reader is built from its pointer and size.
const CMemoryParameterFile& GameReader()
{
    static const SettingsText text = GetGameDefaultsText();
    static const CMemoryParameterFile reader(text.m_pData, text.m_nSize);
    return reader;
}

void BM_GetIntFirstSection(benchmark::State& state)
{
    const CMemoryParameterFile& reader = GameReader();
    for (auto _ : state)
        benchmark::DoNotOptimize(reader.GetInt(u"CAMERA", u"DEFAULT_WIN32_WIDTH", 0));
}
BENCHMARK(BM_GetIntFirstSection);

void BM_GetFloatFirstSection(benchmark::State& state)
{
    const CMemoryParameterFile& reader = GameReader();
    for (auto _ : state)
        benchmark::DoNotOptimize(reader.GetFloat(u"CAMERA", u"AUTO_CENTER_SPEED", 0.0f));
}
BENCHMARK(BM_GetFloatFirstSection);

// Asks for the same section and key as BM_GetStringLastSection, so the two differ in how the value
// is fetched, not in which entry is sought.
void BM_GetIntLastSection(benchmark::State& state)
{
    const CMemoryParameterFile& reader = GameReader();
    for (auto _ : state)
        benchmark::DoNotOptimize(reader.GetInt(u"MORE_GAMES", u"MORE_GAMES_18_APP_NAME", 0));
}
BENCHMARK(BM_GetIntLastSection);

void BM_GetStringLastSection(benchmark::State& state)
{
    const CMemoryParameterFile& reader = GameReader();
    char16_t out[32];
    for (auto _ : state) {
        benchmark::DoNotOptimize(reader.GetString(u"MORE_GAMES", u"MORE_GAMES_18_APP_NAME", u"", out, 32));
        // Makes the compiler treat the characters written to out as observed, so those writes
        // can't be dropped; DoNotOptimize above covers just the returned value.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GetStringLastSection);

void BM_GetIntMissingKey(benchmark::State& state)
{
    const CMemoryParameterFile& reader = GameReader();
    for (auto _ : state)
        benchmark::DoNotOptimize(reader.GetInt(u"MORE_GAMES", u"NOT_THERE", 0));
}
BENCHMARK(BM_GetIntMissingKey);

} // namespace

// The names must match the registered ones exactly; they carry no "/real_time" suffix because
// these benchmarks are registered without UseRealTime.
BENCH_RATIO("GetInt last section/first section", "BM_GetIntLastSection", "BM_GetIntFirstSection");
BENCH_RATIO("GetFloat first section/GetInt first section", "BM_GetFloatFirstSection", "BM_GetIntFirstSection");

// Ratios between two benchmarks of the same run: each program names its pairs, and its main
// prints "ratio LABEL: X" (numerator time / denominator time) after the usual table. With
// --benchmark_repetitions each side is the median of its repetitions.
#pragma once

// Which time of the benchmark thread a ratio compares: the wall clock, or its own CPU time.
enum class BenchTime { Real, Cpu };

int RegisterBenchRatio(const char* label, const char* numerator, const char* denominator,
                       BenchTime time = BenchTime::Real);
// The four lines of a frame drawn through both renderer modules against its plain-GL floor:
// "DX81 module / plain GL, FRAME" and "GL module / plain GL, FRAME" in real time, then both again
// ending ", main-thread CPU" in this thread's CPU time.
int RegisterModuleRatios(const char* frame, const char* dx81, const char* gl, const char* floor);
// The same line for two counters one benchmark reports (bytes against bytes, say): the
// numerator counter over the denominator counter, of its median run or its one run.
int RegisterBenchCounterRatio(const char* label, const char* benchmark, const char* numerator, const char* denominator);

#define BENCH_RATIO_JOIN2(a, b) a##b
#define BENCH_RATIO_JOIN(a, b) BENCH_RATIO_JOIN2(a, b)
#define BENCH_RATIO(label, numerator, denominator)                                                                     \
    [[maybe_unused]] static const int BENCH_RATIO_JOIN(g_benchRatio, __COUNTER__) =                                    \
        RegisterBenchRatio(label, numerator, denominator)
#define BENCH_CPU_RATIO(label, numerator, denominator)                                                                 \
    [[maybe_unused]] static const int BENCH_RATIO_JOIN(g_benchRatio, __COUNTER__) =                                    \
        RegisterBenchRatio(label, numerator, denominator, BenchTime::Cpu)
#define BENCH_MODULE_RATIOS(frame, dx81, gl, floor)                                                                    \
    [[maybe_unused]] static const int BENCH_RATIO_JOIN(g_benchRatio, __COUNTER__) =                                    \
        RegisterModuleRatios(frame, dx81, gl, floor)
#define BENCH_COUNTER_RATIO(label, benchmark, numerator, denominator)                                                  \
    [[maybe_unused]] static const int BENCH_RATIO_JOIN(g_benchRatio, __COUNTER__) =                                    \
        RegisterBenchCounterRatio(label, benchmark, numerator, denominator)

// Ratios between two benchmarks of the same run: each program names its pairs, and its main
// prints "ratio LABEL: X" (numerator time / denominator time) after the usual table.
#pragma once

int RegisterBenchRatio(const char* label, const char* numerator, const char* denominator);

#define BENCH_RATIO_JOIN2(a, b) a##b
#define BENCH_RATIO_JOIN(a, b) BENCH_RATIO_JOIN2(a, b)
#define BENCH_RATIO(label, numerator, denominator)                                                        \
    [[maybe_unused]] static const int BENCH_RATIO_JOIN(g_benchRatio, __COUNTER__) =                       \
        RegisterBenchRatio(label, numerator, denominator)

/*
 * Gathers ratio requests before main starts, keeps each benchmark's figures while the benchmarks
 * run, and prints the quotients when all have finished. The Register functions append to one
 * shared list, which the header's macros fill from static initializers. main hands a RatioReporter
 * to the library, which calls ReportRuns as results arrive; PrintRatios then walks the list and
 * looks up each name in what was kept. A ratio whose names did not run, as under a filter, is left
 * out without a message.
 */
#include "bench/support/BenchRatio.h"

#include <benchmark/benchmark.h>

#include <iomanip>
#include <map>
#include <ostream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

struct Ratio {
    std::string label, numerator, denominator;
    BenchTime time;
    std::string benchmark; // set for a ratio of two of its counters
};

// A function-local static is built on the first call, so a registration from another source file's
// static initializer finds a live list whatever the initialization order.
std::vector<Ratio>& Ratios()
{
    static std::vector<Ratio> ratios;
    return ratios;
}

// The console table as usual, keeping each benchmark's times per iteration: the median over the
// repetitions when there are several, else the one run's.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Both choices give the tabular layout; the defaults add colour, which is dropped when stdout
    // is not a terminal.
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (median || (run.run_type == Run::RT_Iteration && run.iterations > 0)) {
                // run_name does not carry the "_median" suffix that the table shows, so a median
                // lands under the same key as its single repetitions.
                Times& times = m_times[run.run_name.str()];
                // A median overwrites a single run and is never overwritten by one. Without a
                // median, the last single run stays.
                if (median || !times.median) {
                    // The adjusted times are per iteration in the benchmark's own time unit, so
                    // both sides of a ratio need the same unit.
                    times = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime(), median, {}};
                    for (const auto& [name, counter] : run.counters)
                        times.counters[name] = counter.value;
                }
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatios()
    {
        std::ostream& out = GetOutputStream();
        for (const Ratio& r : Ratios()) {
            if (!r.benchmark.empty()) {
                PrintCounterRatio(out, r);
                continue;
            }
            const auto num = m_times.find(r.numerator);
            const auto den = m_times.find(r.denominator);
            // The test for a positive denominator also prevents a division by zero.
            if (num != m_times.end() && den != m_times.end() && den->second.Of(r.time) > 0)
                out << "ratio " << r.label << ": " << std::fixed << std::setprecision(3)
                    << num->second.Of(r.time) / den->second.Of(r.time) << '\n';
        }
        out.flush();
    }

private:
    struct Times {
        double real, cpu;
        bool median;
        std::map<std::string, double> counters;
        double Of(BenchTime time) const { return time == BenchTime::Cpu ? cpu : real; }
    };

    void PrintCounterRatio(std::ostream& out, const Ratio& r) const
    {
        const auto run = m_times.find(r.benchmark);
        if (run == m_times.end())
            return;
        const auto num = run->second.counters.find(r.numerator);
        const auto den = run->second.counters.find(r.denominator);
        if (num != run->second.counters.end() && den != run->second.counters.end() && den->second > 0)
            out << "ratio " << r.label << ": " << std::fixed << std::setprecision(3) << num->second / den->second
                << '\n';
    }

    std::map<std::string, Times> m_times;
};

} // namespace

int RegisterBenchRatio(const char* label, const char* numerator, const char* denominator, BenchTime time)
{
    Ratios().push_back({label, numerator, denominator, time, {}});
    return static_cast<int>(Ratios().size());
}

int RegisterModuleRatios(const char* frame, const char* dx81, const char* gl, const char* floor)
{
    const std::string what = std::string(" module / plain GL, ") + frame;
    for (const BenchTime time : {BenchTime::Real, BenchTime::Cpu})
        for (const auto& [module, numerator] : {std::pair{"DX81", dx81}, std::pair{"GL", gl}})
            Ratios().push_back(
                {module + what + (time == BenchTime::Cpu ? ", main-thread CPU" : ""), numerator, floor, time, {}});
    return static_cast<int>(Ratios().size());
}

int RegisterBenchCounterRatio(const char* label, const char* benchmark, const char* numerator, const char* denominator)
{
    // A non-empty benchmark name is what sends PrintRatios to the counters; the time given here is
    // not read for such an entry.
    Ratios().push_back({label, numerator, denominator, BenchTime::Real, benchmark});
    return static_cast<int>(Ratios().size());
}

int main(int argc, char** argv)
{
    // Initialize takes the flags it knows out of argv, so whatever is left after it is reported as
    // unrecognized.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}

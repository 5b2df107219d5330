#include "bench/support/BenchRatio.h"

#include <benchmark/benchmark.h>

#include <iomanip>
#include <ostream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Ratio {
    std::string label, numerator, denominator;
};

std::vector<Ratio>& Ratios()
{
    static std::vector<Ratio> ratios;
    return ratios;
}

// The console table as usual, keeping each benchmark's real time per iteration.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatios()
    {
        std::ostream& out = GetOutputStream();
        for (const Ratio& r : Ratios()) {
            const auto num = m_times.find(r.numerator);
            const auto den = m_times.find(r.denominator);
            if (num != m_times.end() && den != m_times.end() && den->second > 0)
                out << "ratio " << r.label << ": " << std::fixed << std::setprecision(3)
                    << num->second / den->second << '\n';
        }
        out.flush();
    }

private:
    std::map<std::string, double> m_times;
};

} // namespace

int RegisterBenchRatio(const char* label, const char* numerator, const char* denominator)
{
    Ratios().push_back({label, numerator, denominator});
    return static_cast<int>(Ratios().size());
}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}

#include "engine/timing/RoundedPositionEstimator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

// What following a host's position costs the audio thread per report: on a steady tempo, and through
// a tempo ramp that starts after two bars, as Ardour 7 reports it (the ramp's first tempo throughout,
// the position rounded to 1/1920 of a quarter). The ramp's start is looked for among the starts the
// reports allow; a start on a note is then only narrowed, one between notes is looked for again now
// and then. The slowest single report is the cost that matters to a small block: counted as well.

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr double firstBpm = 120.0;

    struct Report
    {
        int64_t frame;
        double ppq;
        double bpm;
    };

    /** Ardour's reports of a ramp from rampStart to rampStart + 6 quarters, 120 down to 80 BPM, and two
        seconds on at 80, in cycles of blockSize. */
    std::vector<Report> rampReports (double rampStart, int blockSize)
    {
        const auto growth = (80.0 - firstBpm) / 60.0 / 6.0;   // per second
        const auto startSeconds = rampStart * 60.0 / firstBpm;
        const auto endSeconds = startSeconds + std::log (80.0 / firstBpm) / growth;
        std::vector<Report> reports;

        for (int64_t frame = 0; (double) frame < (endSeconds + 2.0) * sampleRate; frame += blockSize)
        {
            const auto seconds = (double) frame / sampleRate;
            const auto ppq = seconds < startSeconds ? seconds * firstBpm / 60.0
                           : seconds < endSeconds   ? rampStart + firstBpm / 60.0 * std::expm1 (growth * (seconds - startSeconds)) / growth
                                                    : rampStart + 6.0 + (seconds - endSeconds) * 80.0 / 60.0;
            reports.push_back ({ frame, std::round (ppq * 1920.0) / 1920.0, seconds < endSeconds ? firstBpm : 80.0 });
        }

        return reports;
    }

    std::vector<Report> steadyReports (int blockSize)
    {
        std::vector<Report> reports;

        for (int64_t frame = 0; frame < (int64_t) (10.0 * sampleRate); frame += blockSize)
            reports.push_back ({ frame, std::round ((double) frame / sampleRate * firstBpm / 60.0 * 1920.0) / 1920.0, firstBpm });

        return reports;
    }

    /** Plays the reports through a fresh estimator per iteration: the time per report, and the slowest one. Every
        iteration plays the same reports, so the least of the iterations' slowest is that report's own cost, without
        the times the machine was busy elsewhere. */
    void playReports (benchmark::State& state, const std::vector<Report>& reports)
    {
        auto slowest = std::numeric_limits<double>::max();

        for (auto _ : state)
        {
            tandrel::RoundedPositionEstimator estimator;
            double slowestThisTime = 0.0;

            for (const auto& report : reports)
            {
                const auto started = std::chrono::steady_clock::now();
                benchmark::DoNotOptimize (estimator.estimate (report.ppq, report.frame, report.bpm, sampleRate));
                slowestThisTime = std::max (slowestThisTime, std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - started).count());
            }

            slowest = std::min (slowest, slowestThisTime);
        }

        state.SetItemsProcessed (state.iterations() * (int64_t) reports.size());
        state.counters["slowest_report_us"] = slowest;
    }

    void steadyTempo (benchmark::State& state) { playReports (state, steadyReports ((int) state.range (0))); }

    // From quarter 8, a note: found on it within a few reports.
    void rampAfterTwoBarsOnANote (benchmark::State& state) { playReports (state, rampReports (8.0, (int) state.range (0))); }

    // From a tenth of a quarter past it: looked for again at most once in 2048 samples.
    void rampAfterTwoBarsBetweenNotes (benchmark::State& state) { playReports (state, rampReports (8.1, (int) state.range (0))); }
} // namespace

BENCHMARK (steadyTempo)->Arg (64)->Arg (1024);
BENCHMARK (rampAfterTwoBarsOnANote)->Arg (64)->Arg (1024);
BENCHMARK (rampAfterTwoBarsBetweenNotes)->Arg (64)->Arg (1024);

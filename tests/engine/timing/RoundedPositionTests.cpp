#include "engine/timing/RoundedPositionEstimator.h"
#include "support/ClickOracle.h"
#include "support/FakeHost.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tandrel::testing;
using tandrel::BeatPattern;
using tandrel::ResetReason;
using tandrel::RoundedPositionEstimator;
using S = tandrel::SubdivisionSound;

namespace
{
constexpr double rate = 48000.0;

double roundTo (double ppq, double step) { return step > 0.0 ? std::round (ppq / step) * step : ppq; }
} // namespace

//==============================================================================
TEST (RoundedPositionEstimator, findsThePositionBehindRoundedReportsAndIsNeverWorseThanTheRounding)
{
    struct Case { double bpm; int blockSize; double step; };

    // Ardour's 1/1920 of a quarter at several tempos and cycle sizes, and a host that rounds coarser.
    for (const auto c : { Case { 60.0, 1024, 1.0 / 1920.0 }, Case { 90.0, 1024, 1.0 / 1920.0 },
                          Case { 137.0, 1000, 1.0 / 1920.0 }, Case { 100.0, 256, 1.0 / 960.0 } })
    {
        SCOPED_TRACE (std::to_string (c.bpm) + " BPM, cycles of " + std::to_string (c.blockSize) + ", step " + std::to_string (c.step));
        RoundedPositionEstimator estimator;
        const auto samplesPerQuarter = rate * 60.0 / c.bpm;
        const auto startSample = int64_t { 50000 };   // away from any bar line
        double worstAfterSettling = 0.0;

        for (int cycle = 0; cycle < 400; ++cycle)
        {
            const auto sample = startSample + (int64_t) cycle * c.blockSize;
            const auto truth = (double) sample / samplesPerQuarter;
            const auto estimate = estimator.estimate (roundTo (truth, c.step), sample, c.bpm, rate);
            EXPECT_LE (std::abs (estimate - truth), c.step / 2.0 + 1.0e-12) << "cycle " << cycle;

            if (cycle >= 32)
                worstAfterSettling = std::max (worstAfterSettling, std::abs (estimate - truth) * samplesPerQuarter);
        }

        EXPECT_LE (worstAfterSettling, 1.0);
    }
}

TEST (RoundedPositionEstimator, startsAfreshWithTheReportWhenTheHostMovesOtherwiseThanItsSamples)
{
    struct Case { const char* move; int64_t nextSample; double nextPpq; double nextBpm; };
    // After 20 cycles of 1024 at 120 BPM from ppq 0 the host would be at sample 20480, ppq 0.85333.
    for (const auto c : { Case { "relocated", 20480, 8.0, 120.0 },
                          Case { "looped", 0, 0.0, 120.0 },
                          Case { "changed tempo", 20480, 0.8535, 140.0 },
                          Case { "stepped further than rounding", 20480, 0.8533 + 0.002, 120.0 } })
    {
        SCOPED_TRACE (c.move);
        RoundedPositionEstimator estimator;

        for (int cycle = 0; cycle < 20; ++cycle)
            estimator.estimate (roundTo (cycle * 1024 / 24000.0, 1.0 / 1920.0), cycle * 1024, 120.0, rate);

        EXPECT_EQ (estimator.estimate (c.nextPpq, c.nextSample, c.nextBpm, rate), c.nextPpq);
    }
}

TEST (RoundedPositionEstimator, aHostWhoseReportsAgreeWithItsSamplesToASampleGetsThemBack)
{
    // 97 BPM at 44.1 kHz: positions that are no binary fractions. One host reports each exactly; the other
    // places some on a position up to half a sample away (a renderer that puts a change on its first block).
    for (const auto halfSampleEvery : { 0, 7 })
    {
        SCOPED_TRACE (halfSampleEvery == 0 ? "exact" : "half a sample off now and then");
        RoundedPositionEstimator estimator;
        const auto quartersPerSample = 97.0 / 60.0 / 44100.0;

        for (int cycle = 0; cycle < 1000; ++cycle)
        {
            const auto offset = halfSampleEvery > 0 && cycle % halfSampleEvery == 3 ? 0.5 * quartersPerSample : 0.0;
            const auto ppq = 3.0 + cycle * 441 * quartersPerSample + offset;
            ASSERT_EQ (estimator.estimate (ppq, 1234567 + cycle * 441, 97.0, 44100.0), ppq) << "cycle " << cycle;
        }
    }
}

//==============================================================================
TEST (ClickScheduling, aPositionThatStepsByPartOfATickNeitherRepeatsNorDropsTheClickOnTheBoundary)
{
    // 90 BPM, cycles of 1024 samples (0.032 quarters); the downbeat at ppq 4.0 lies on the start of cycle 125.
    // A host without a sample position reports one cycle half a tick late: cycle 124, whose end then overlaps
    // the downbeat's cycle (as Ardour's rounding does around a bar line), or cycle 125, which then leaves a gap.
    const auto halfTick = 0.5 / 1920.0;

    for (const auto lateCycle : { 124, 125 })
    {
        SCOPED_TRACE (lateCycle == 124 ? "the cycles overlap" : "a gap between the cycles");
        EngineHarness harness;
        harness.processor->setEditablePattern (BeatPattern { { S::accent }, { S::normal }, { S::normal }, { S::normal } });
        std::vector<PlacedClick> heard;

        for (int cycle = 0; cycle < 130; ++cycle)
        {
            HostPosition report;
            report.bpm = 90.0;
            report.timeInSamples = std::nullopt;
            report.ppq = cycle * 0.032 + (cycle == lateCycle ? halfTick : 0.0);
            harness.playHead.position = report;
            harness.process (1024);
            ASSERT_EQ (harness.lastBlock().reason, cycle == 0 ? ResetReason::playbackStart : ResetReason::none);

            for (const auto& click : scheduledClicks (*harness.processor, cycle * 1024))
                heard.push_back (click);
        }

        // Beats every 32000 samples; the downbeat of bar 2 sounds once, within half a tick of 128000.
        ASSERT_EQ (heard.size(), 5u);
        EXPECT_EQ (heard[4].beat, 0);
        EXPECT_NEAR ((double) heard[4].sample, 128000.0, halfTick * 32000.0 + 1.0);
    }
}

#include "support/ClickOracle.h"
#include "support/FakeHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

// Clicks through a tempo ramp, played by the whole engine: the host reports exact positions, and either the
// ramp's first tempo throughout it or the tempo at each block's start. However long the blocks, each click
// sounds within a sample of where the ramp puts its beat once the ramp has run two seconds: the clicks inside
// a block follow the ramp's curve, not the straight line of one tempo.

using namespace tandrel::testing;
using S = tandrel::SubdivisionSound;

namespace
{
constexpr double sampleRate = 48000.0;

/** From 90 BPM at quarter 0, every quarter note adding the same number of BPM, to 140 at quarter 8, which holds. */
struct Ramp
{
    double firstBpm = 90.0, secondBpm = 140.0, endPpq = 8.0;

    double growth() const { return (secondBpm - firstBpm) / 60.0 / endPpq; }   // per second
    double endSeconds() const { return std::log (secondBpm / firstBpm) / growth(); }

    double ppqAt (double seconds) const
    {
        return seconds < endSeconds() ? firstBpm / 60.0 * std::expm1 (growth() * seconds) / growth()
                                      : endPpq + (seconds - endSeconds()) * secondBpm / 60.0;
    }

    double bpmAt (double seconds) const { return seconds < endSeconds() ? firstBpm + ppqAt (seconds) * growth() * 60.0 : secondBpm; }

    double sampleAt (double ppq) const
    {
        return (ppq < endPpq ? std::log1p (growth() * ppq / (firstBpm / 60.0)) / growth()
                             : endSeconds() + (ppq - endPpq) * 60.0 / secondBpm) * sampleRate;
    }
};

struct RampClickCase
{
    const char* name;
    int blockSize;
    bool eachBlocksTempo;   // else the ramp's first tempo until it ends
};

void PrintTo (const RampClickCase& c, std::ostream* stream) { *stream << c.name; }

class RampClicks : public testing::TestWithParam<RampClickCase>
{
protected:
    EngineHarness harness;
};

TEST_P (RampClicks, eachBeatSoundsOnceWithinASampleOfWhereTheRampPutsIt)
{
    const auto& c = GetParam();
    const Ramp ramp;
    const auto settled = 2.0 * sampleRate;
    const auto until = (ramp.endSeconds() + 1.0) * sampleRate;
    const auto rampEnd = ramp.endSeconds() * sampleRate;

    harness.processor->setEditablePattern (tandrel::BeatPattern (4, std::vector<S> { S::normal }));
    engineClock().counterMs = 1000;

    std::vector<int64_t> played;
    int64_t rampEndBlock = -1;

    for (int64_t sample = 0; (double) sample < until; sample += c.blockSize)
    {
        const auto seconds = (double) sample / sampleRate;
        HostPosition position;
        position.ppq = ramp.ppqAt (seconds);
        position.bpm = c.eachBlocksTempo || seconds >= ramp.endSeconds() ? ramp.bpmAt (seconds) : ramp.firstBpm;
        position.timeInSamples = sample;
        position.lastBarStartPpq = std::floor (*position.ppq / 4.0) * 4.0;
        position.barCount = (int64_t) (*position.lastBarStartPpq / 4.0);
        harness.playHead.position = position;
        harness.process (c.blockSize);

        if ((double) sample < rampEnd && (double) (sample + c.blockSize) > rampEnd)
            rampEndBlock = sample;

        for (const auto& click : scheduledClicks (*harness.processor, sample))
            played.push_back (click.sample);

        engineClock().counterMs = 1000u + (uint32_t) std::llround ((double) (sample + c.blockSize) / sampleRate * 1000.0);
    }

    // A host that does not cut its block where the ramp ends tells where it ended only in the next one.
    const auto judged = [&] (double exact)
    {
        return exact >= settled && exact < until - c.blockSize && ! (exact >= (double) rampEndBlock && exact < (double) (rampEndBlock + c.blockSize));
    };

    std::vector<double> expected;

    for (double quarter = 0.0; ramp.sampleAt (quarter) < until; quarter += 1.0)
        if (judged (ramp.sampleAt (quarter)))
            expected.push_back (ramp.sampleAt (quarter));

    ASSERT_FALSE (expected.empty());
    std::vector<int64_t> judgedClicks;

    for (const auto sample : played)
        if (judged ((double) sample) || std::any_of (expected.begin(), expected.end(), [&] (double e) { return std::abs (e - (double) sample) <= 1.0; }))
            judgedClicks.push_back (sample);

    ASSERT_EQ (judgedClicks.size(), expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE ("beat at exact sample " + std::to_string (expected[i]));
        EXPECT_LE (std::abs ((double) judgedClicks[i] - expected[i]), 1.0);
    }
}

const RampClickCase rampClickCases[] {
    { "EachBlocksTempoBlocksOf1024", 1024, true },
    { "EachBlocksTempoBlocksOf4096", 4096, true },
    { "FirstTempoThroughoutBlocksOf1024", 1024, false },
    { "FirstTempoThroughoutBlocksOf4096", 4096, false },
};

INSTANTIATE_TEST_SUITE_P (ExactReports, RampClicks, testing::ValuesIn (rampClickCases),
                          [] (const testing::TestParamInfo<RampClickCase>& tested) { return std::string (tested.param.name); });
} // namespace

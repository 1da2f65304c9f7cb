#include "model/TempoSegment.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
using tandrel::Meter;
using tandrel::TempoSegment;

struct MeterCase
{
    Meter meter;
    double quartersPerBeat;
    double quartersPerBar;
    bool patternBeats;
    bool supported;
};

TEST (Meter, countsQuarterNotesAndKnowsWhichMetersThePatternFollows)
{
    const MeterCase cases[] {
        { { 4, 4 },  1.0,   4.0,   true,  true },
        { { 6, 8 },  0.5,   3.0,   true,  true },
        { { 3, 2 },  2.0,   6.0,   true,  true },
        { { 5, 16 }, 0.25,  1.25,  true,  true },
        { { 1, 4 },  1.0,   1.0,   true,  true },
        { { 7, 8 },  0.5,   3.5,   true,  true },
        { { 12, 8 }, 0.5,   6.0,   true,  true },
        { { 16, 16 }, 0.25, 4.0,   true,  true },
        { { 17, 8 }, 0.5,   8.5,   false, false },
        { { 4, 32 }, 0.125, 0.5,   true,  false },
        { { 4, 1 },  4.0,   16.0,  true,  true },
        { { 4, 3 },  4.0 / 3.0, 16.0 / 3.0, true, false },
        { { 0, 4 },  1.0,   0.0,   false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.meter.numerator) + "/" + std::to_string (c.meter.denominator));
        EXPECT_EQ (c.meter.getQuarterNotesPerBeat(), c.quartersPerBeat);
        EXPECT_EQ (c.meter.getQuarterNotesPerBar(), c.quartersPerBar);
        EXPECT_EQ (c.meter.hasPatternBeats(), c.patternBeats);
        EXPECT_EQ (c.meter.isSupported(), c.supported);
    }
}

struct HoldingCase
{
    double exactSample;
    std::int64_t holdingSample;
};

TEST (SampleClock, aTimeFallsInTheSampleItLiesInAndAHairBelowAWholeSampleCountsAsIt)
{
    const HoldingCase cases[] {
        { 0.0, 0 }, { 100.0, 100 }, { 100.5, 100 }, { 100.9999, 100 },
        { 100.9999999, 101 },   // rounding of a time that is really 101
        { 99.999998, 99 },      // two millionths below is earlier, not rounding
    };

    for (const auto& c : cases)
        EXPECT_EQ (tandrel::sampleHolding (c.exactSample), c.holdingSample) << c.exactSample;
}

TEST (TempoSegment, reportsTheExactPositionOnItsFirstSampleAndAHairEarlyElsewhere)
{
    TempoSegment first;
    first.bpm = 130.0;
    first.meter = { 3, 4 };
    constexpr double rate = 44100.0;
    const auto samplesPerQuarter = tandrel::getSamplesPerQuarter (rate, 130.0);
    EXPECT_DOUBLE_EQ (samplesPerQuarter, 44100.0 * 60.0 / 130.0);

    // A bar line three quarter notes in lies between two samples.
    const auto next = first.continuedAt (3.0, rate);
    EXPECT_DOUBLE_EQ (next.exactStartSample, 3.0 * samplesPerQuarter);
    EXPECT_EQ (next.startSample, (std::int64_t) (3.0 * samplesPerQuarter));
    EXPECT_EQ (next.bpm, 130.0);
    EXPECT_EQ (next.meter, (Meter { 3, 4 }));

    EXPECT_EQ (next.getPpqAtSample (next.startSample, rate), 3.0);
    EXPECT_GT (next.getPpqAtSample (next.startSample + 1, rate), 3.0);
    EXPECT_EQ (first.getPpqAtSample (0, rate), 0.0);

    // A beat on an exact sample: the position there is reported just before the beat, so the block
    // that starts on it holds it.
    TempoSegment even;
    even.bpm = 120.0;
    const auto atBeat = even.getPpqAtSample (24000, 48000.0);
    EXPECT_LT (atBeat, 1.0);
    EXPECT_NEAR (atBeat, 1.0, 1.0e-9);
    EXPECT_EQ (even.getSampleAtPpq (1.0, 48000.0), 24000);
    EXPECT_EQ (even.getSampleAtPpq (atBeat, 48000.0), 24000);
}

TEST (TempoSegment, aLaterSegmentStartsFromTheExactTimeOfTheOneBeforeSoRoundingNeverAccumulates)
{
    // A hundred bars of 7/8 at 137 BPM, one segment per bar: the last bar line is where one long
    // segment puts it.
    constexpr double rate = 48000.0;
    TempoSegment segment;
    segment.bpm = 137.0;
    segment.meter = { 7, 8 };
    const auto single = segment;

    for (int bar = 1; bar <= 100; ++bar)
        segment = segment.continuedAt (bar * 3.5, rate);

    EXPECT_EQ (segment.startSample, single.getSampleAtPpq (350.0, rate));
    EXPECT_NEAR (segment.exactStartSample, single.getExactSampleAtPpq (350.0, rate), 1.0e-6);
}
} // namespace

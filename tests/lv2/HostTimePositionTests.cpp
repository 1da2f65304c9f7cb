#include "lv2/HostTimePosition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

// How the LV2 entry turns a host's time:Position messages into the quarter-note position the
// processor needs at the start of every block.

namespace
{
using tandrel::lv2::HostTimePosition;
using tandrel::lv2::TimePositionMessage;

constexpr double rate = 48000.0;

/** What jalv sends on JACK when the transport starts: no time:beat. */
TimePositionMessage jalvMessage (int64_t frame, double speed, int64_t bar, double barBeat, int beatUnit, double beatsPerBar, double bpm)
{
    TimePositionMessage message;
    message.frame = frame;
    message.speed = speed;
    message.bar = bar;
    message.barBeat = barBeat;
    message.beatUnit = beatUnit;
    message.beatsPerBar = beatsPerBar;
    message.beatsPerMinute = bpm;
    return message;
}

struct PlaceCase
{
    const char* name;
    TimePositionMessage message;
    double expectedPpq;
    double expectedQuarterBpm;
};

TEST (HostTimePosition, placesTheTransportInQuarterNotesFromBarAndBarBeat)
{
    TimePositionMessage beatOnly;
    beatOnly.beat = 10.0;
    beatOnly.beatUnit = 8;
    beatOnly.beatsPerBar = 6;
    beatOnly.beatsPerMinute = 180;
    beatOnly.speed = 1;

    // The tempo counts quarter notes until the motion shows otherwise; barBeat's fraction
    // counts quarter notes since the beat (Ardour, and JACK masters such as Ardour via jalv).
    const PlaceCase cases[] {
        { "4/4, bar 3 beat 2.5",                  jalvMessage (0, 1, 2, 1.5, 4, 4, 120),  9.5, 120.0 },
        { "3/4, bar 2 downbeat",                  jalvMessage (0, 1, 1, 0.0, 4, 3, 100),  3.0, 100.0 },
        { "6/8, bar 2 fourth eighth",             jalvMessage (0, 1, 1, 3.0, 8, 6, 180),  4.5, 180.0 },
        { "6/8, a quarter past the fourth eighth", jalvMessage (0, 1, 1, 3.25, 8, 6, 180), 4.75, 180.0 },
        { "2/2, bar 1 second half note",          jalvMessage (0, 1, 0, 1.0, 2, 2, 60),   2.0, 60.0 },
        { "2/2, 1.5 quarters into the first half", jalvMessage (0, 1, 0, 1.5, 2, 2, 60),  2.5, 60.0 },
        { "time:beat only, in eighths",           beatOnly,                               5.0, 180.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        HostTimePosition transport;
        transport.apply (c.message, 0, rate);

        ASSERT_TRUE (transport.isKnown());
        EXPECT_DOUBLE_EQ (transport.getPosition().ppq, c.expectedPpq);
        EXPECT_DOUBLE_EQ (transport.getPosition().quarterNotesPerMinute, c.expectedQuarterBpm);
    }
}

TEST (HostTimePosition, movesOnByEveryBlockUntilTheNextMessage)
{
    HostTimePosition transport;
    transport.apply (jalvMessage (1000, 1, 0, 0.0, 4, 4, 120), 0, rate);

    // 120 BPM: one quarter note is 24000 samples.
    for (int block = 0; block < 100; ++block)
        transport.advance (480, rate);

    EXPECT_NEAR (transport.getPosition().ppq, 2.0, 1.0e-9);
    EXPECT_EQ (transport.getPosition().frame, 1000 + 48000);

    for (int block = 0; block < 100; ++block)
        transport.advance (480, rate);

    EXPECT_EQ (transport.getPosition().bar, 1);
}

TEST (HostTimePosition, standsStillWhileStoppedAndFollowsALocate)
{
    HostTimePosition transport;
    transport.apply (jalvMessage (0, 0, 0, 0.0, 4, 4, 120), 0, rate);
    transport.advance (48000, rate);
    EXPECT_DOUBLE_EQ (transport.getPosition().ppq, 0.0);
    EXPECT_EQ (transport.getPosition().speed, 0.0);

    // A later message replaces the position outright, as a relocation or a loop does.
    transport.apply (jalvMessage (480000, 1, 4, 2.0, 4, 4, 120), 0, rate);
    EXPECT_DOUBLE_EQ (transport.getPosition().ppq, 18.0);
    EXPECT_EQ (transport.getPosition().speed, 1.0);
}

TEST (HostTimePosition, aMessageInsideTheBlockPlacesTheBlockStartEarlier)
{
    HostTimePosition transport;
    transport.apply (jalvMessage (48000, 1, 0, 2.0, 4, 4, 120), 12000, rate);

    EXPECT_NEAR (transport.getPosition().ppq, 1.5, 1.0e-12);
    EXPECT_EQ (transport.getPosition().frame, 36000);
}

TEST (HostTimePosition, staysUnknownWithoutAPlaceOrATempoAndIgnoresNonsense)
{
    HostTimePosition transport;
    TimePositionMessage speedOnly;
    speedOnly.speed = 1;
    transport.apply (speedOnly, 0, rate);
    EXPECT_FALSE (transport.isKnown());

    auto noTempo = jalvMessage (0, 1, 0, 0.0, 4, 4, 120);
    noTempo.beatsPerMinute.reset();
    transport.apply (noTempo, 0, rate);
    EXPECT_FALSE (transport.isKnown());

    // A zero or infinite tempo, a beat unit of 3 and a bar of no beats keep what was known.
    transport.apply (jalvMessage (0, 1, 1, 0.0, 4, 4, 120), 0, rate);
    transport.apply (jalvMessage (0, 1, 1, 0.0, 3, 0, 0.0), 0, rate);
    transport.apply (jalvMessage (0, 1, 1, 0.0, 4, 4, std::numeric_limits<double>::infinity()), 0, rate);

    ASSERT_TRUE (transport.isKnown());
    EXPECT_EQ (transport.getPosition().beatUnit, 4);
    EXPECT_EQ (transport.getPosition().beatsPerBar, 4);
    EXPECT_DOUBLE_EQ (transport.getPosition().quarterNotesPerMinute, 120.0);
    EXPECT_DOUBLE_EQ (transport.getPosition().ppq, 4.0);
}
} // namespace

//==============================================================================
// The LV2 entry skips a message the transport already agrees with; skipping must never
// place the transport anywhere else than applying would.
namespace
{
using tandrel::lv2::ReportedPlace;

ReportedPlace placeOf (const TimePositionMessage& message)
{
    ReportedPlace place;
    place.hasFrame = message.frame.has_value();
    place.frame = message.frame.value_or (0);
    place.hasBar = message.bar.has_value();
    place.bar = message.bar.value_or (0);
    place.hasBarBeat = message.barBeat.has_value();
    place.barBeat = message.barBeat.value_or (0.0);
    place.hasBeat = message.beat.has_value();
    place.beat = message.beat.value_or (0.0);
    return place;
}

TEST (HostTimePosition, skippingTheMessagesItAgreesWithPlacesEveryBlockAsApplyingThem)
{
    // A host reporting every 64-sample block as JUCE's LV2 host does (barBeat a float), in
    // meters whose barBeat reads differently, with a relocation in the middle.
    struct Meter
    {
        int beatsPerBar, beatUnit;
        double bpm;
    };

    for (const auto meter : { Meter { 4, 4, 120.0 }, Meter { 6, 8, 180.0 }, Meter { 2, 2, 60.0 }, Meter { 5, 4, 137.0 } })
    {
        SCOPED_TRACE (std::to_string (meter.beatsPerBar) + "/" + std::to_string (meter.beatUnit));
        HostTimePosition applied, skipping;
        const auto quartersPerBeat = 4.0 / meter.beatUnit;
        const auto quartersPerBar = meter.beatsPerBar * quartersPerBeat;
        int skipped = 0;

        for (int block = 0; block < 4000; ++block)
        {
            const int64_t frame = block < 2000 ? block * 64 : 1000000 + (block - 2000) * 64;
            const auto ppq = (double) frame / rate * meter.bpm / 60.0;   // the tempo in quarter notes
            const auto bar = (int64_t) std::floor (ppq / quartersPerBar + 1.0e-9);
            const auto intoBar = ppq - (double) bar * quartersPerBar;
            const auto wholeBeats = std::floor (intoBar / quartersPerBeat + 1.0e-9);
            const auto barBeat = (double) (float) (wholeBeats + intoBar - wholeBeats * quartersPerBeat);
            const auto message = jalvMessage (frame, 1, bar, barBeat, meter.beatUnit, meter.beatsPerBar, meter.bpm);

            applied.apply (message, 0, rate);

            if (skipping.isContinuedBy (placeOf (message)))
                ++skipped;
            else
                skipping.apply (message, 0, rate);

            ASSERT_EQ (skipping.isKnown(), applied.isKnown()) << block;
            // Well within a sample at this tempo (a quarter is at least 16000 samples).
            ASSERT_NEAR (skipping.getPosition().ppq, applied.getPosition().ppq, 2.0e-5) << block;
            ASSERT_EQ (skipping.getPosition().frame, applied.getPosition().frame) << block;
            ASSERT_EQ (skipping.getPosition().bar, applied.getPosition().bar) << block;
            ASSERT_EQ (skipping.getPosition().quarterNotesPerMinute, applied.getPosition().quarterNotesPerMinute) << block;

            applied.advance (64, rate);
            skipping.advance (64, rate);
        }

        EXPECT_GT (skipped, 3000);
    }
}

TEST (HostTimePosition, aMessageThatPutsTheTransportElsewhereIsNotSkipped)
{
    HostTimePosition transport;
    transport.apply (jalvMessage (0, 1, 0, 0.0, 4, 4, 120), 0, rate);
    transport.apply (jalvMessage (48000, 1, 0, 2.0, 4, 4, 120), 0, rate);   // two quarters a second: quarter notes
    transport.advance (64, rate);
    const auto at = transport.getPosition();
    ASSERT_TRUE (transport.isContinuedBy (placeOf (jalvMessage (at.frame, 1, at.bar, at.ppq - 4.0 * (double) at.bar, 4, 4, 120))));

    auto withoutFrame = jalvMessage (0, 1, at.bar, at.ppq - 4.0 * (double) at.bar, 4, 4, 120);
    withoutFrame.frame.reset();

    const struct
    {
        const char* what;
        TimePositionMessage message;
    } cases[] {
        { "a frame one sample on", jalvMessage (at.frame + 1, 1, at.bar, at.ppq - 4.0 * (double) at.bar, 4, 4, 120) },
        { "another bar",           jalvMessage (at.frame, 1, at.bar + 1, at.ppq - 4.0 * (double) at.bar, 4, 4, 120) },
        { "a tenth of a beat on",  jalvMessage (at.frame, 1, at.bar, at.ppq - 4.0 * (double) at.bar + 0.1, 4, 4, 120) },
        { "no frame",              withoutFrame },
    };

    for (const auto& c : cases)
        EXPECT_FALSE (transport.isContinuedBy (placeOf (c.message))) << c.what;

    // Before the transport is known nothing is skipped.
    EXPECT_FALSE (HostTimePosition().isContinuedBy (placeOf (jalvMessage (0, 1, 0, 0.0, 4, 4, 120))));
}
} // namespace

/*
 * Tests the bar playback model. getSlotOffsetsWithinBeat places a beat's slots.
 * createBarPlaybackPlan turns a beat pattern, tempo, pocket and timing pattern into a slot event
 * for every slot and an audio event for each audible one. isBarMutedInCycle decides which bars a
 * play/mute cycle silences. nextMeasureBoundaryPpq finds the next bar start, and
 * formatPlaybackPlanSummary renders a plan as one line of text. makeOptions fixes bar 1 and one
 * quarter note per beat, so most cases vary only the pattern, tempo, pocket and timing. Both
 * filling overloads are checked to match the value results while keeping their vectors' storage.
 */
#include "model/BarPlaybackPlan.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace
{
using tandrel::BarPlaybackPlan;
using tandrel::BeatPattern;
using tandrel::CreateBarPlaybackPlanOptions;
using tandrel::SubdivisionSound;
using tandrel::TimingPattern;

// Short names for the four sound values the tables use; off slots give no audio event.
constexpr auto off = SubdivisionSound::off;
constexpr auto normal = SubdivisionSound::normal;
constexpr auto accent = SubdivisionSound::accent;
constexpr auto ghost = SubdivisionSound::ghost;

/** Tolerance for times given as decimal fractions of binary-rounded arithmetic. */
constexpr double tolerance = 1e-12;

// One slot per beat with the accent first; at makeOptions' 120 bpm each beat lasts 0.5 s.
const BeatPattern fourQuarters { { accent }, { normal }, { normal }, { normal } };

// With one quarter note per beat, secondsPerBeat is 60 / tempo unless a test overrides the field;
// pocketMs becomes the global timing offset.
CreateBarPlaybackPlanOptions makeOptions (BeatPattern pattern, double tempoBpm = 120.0, int pocketMs = 0,
                                          TimingPattern timing = {})
{
    CreateBarPlaybackPlanOptions options;
    options.barNumber = 1;
    options.tempoBpm = tempoBpm;
    options.quarterNotesPerBeat = 1.0;
    options.globalTimingOffsetMs = pocketMs;
    options.pattern = std::move (pattern);
    options.timingPattern = std::move (timing);
    return options;
}

std::vector<double> slotTimes (const BarPlaybackPlan& plan)
{
    std::vector<double> times;

    for (const auto& event : plan.slotEvents)
        times.push_back (event.timeSeconds);

    return times;
}

// ASSERT_EQ on a size mismatch returns only from this helper; the calling test goes on.
void expectNear (const std::vector<double>& actual, const std::vector<double>& expected)
{
    ASSERT_EQ (actual.size(), expected.size());

    for (std::size_t i = 0; i < actual.size(); ++i)
    {
        SCOPED_TRACE ("index " + std::to_string (i));
        EXPECT_NEAR (actual[i], expected[i], tolerance);
    }
}

/** An audio event's identity and timing, for table comparisons. */
struct ExpectedAudioEvent { int beat; int slot; SubdivisionSound sound; double start; double duration; };

// Compares event by event in order: the indices and sound exactly, start and duration within
// tolerance.
void expectAudioEvents (const BarPlaybackPlan& plan, const std::vector<ExpectedAudioEvent>& expected)
{
    ASSERT_EQ (plan.audioEvents.size(), expected.size());

    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE ("audio event " + std::to_string (i));
        const auto& event = plan.audioEvents[i];
        EXPECT_EQ (event.beatIndex, expected[i].beat);
        EXPECT_EQ (event.slotIndex, expected[i].slot);
        EXPECT_EQ (event.sound, expected[i].sound);
        EXPECT_NEAR (event.startSeconds, expected[i].start, tolerance);
        EXPECT_NEAR (event.durationSeconds, expected[i].duration, tolerance);
    }
}

//==============================================================================
TEST (PlanTypes, DefaultConstructedValuesFollowTheTables)
{
    // A default plan is bar 1 at 0.5 s per beat, the same as 120 bpm at one quarter note per beat.
    const BarPlaybackPlan plan;
    EXPECT_EQ (plan.barNumber, 1);
    EXPECT_EQ (plan.secondsPerBeat, 0.5);
    EXPECT_FALSE (plan.muted);
    EXPECT_TRUE (plan.slotEvents.empty());
    EXPECT_TRUE (plan.audioEvents.empty());

    const tandrel::SlotPlaybackEvent slotEvent;
    EXPECT_EQ (slotEvent.beatIndex, 0);
    EXPECT_EQ (slotEvent.slotIndex, 0);
    EXPECT_EQ (slotEvent.sound, off);
    EXPECT_EQ (slotEvent.timeSeconds, 0.0);

    const tandrel::AudioPlaybackEvent audioEvent;
    EXPECT_EQ (audioEvent.beatIndex, 0);
    EXPECT_EQ (audioEvent.slotIndex, 0);
    EXPECT_EQ (audioEvent.sound, off);
    EXPECT_EQ (audioEvent.startSeconds, 0.0);
    EXPECT_EQ (audioEvent.durationSeconds, 0.0);
}

//==============================================================================
TEST (GetSlotOffsetsWithinBeat, PlacesSlotsWithOffsetsInOrderInsideTheBeatAndApartByTheGap)
{
    // Each case gives a slot count, per-slot offsets in percent of the slot spacing, and the
    // beat's duration in seconds.
    struct Case { const char* name; int count; std::vector<int> offsets; double duration; std::vector<double> expected; };
    // Spacing is duration / count, and slot i sits at i * spacing plus its percent of spacing:
    // 0.25 + 0.45 * 0.25 = 0.3625. The gap is 0.03 s or a fifth of the spacing, whichever is
    // smaller. The cases keep each slot at least one gap after the one before and the last at most
    // one gap before the beat end: {0, 300} gives 0.5 - 0.03 = 0.47, and {45, -45, 45, -45} lifts
    // slot 1 from 0.06875 to 0.05625 + 0.025 = 0.08125.
    const std::vector<Case> cases {
        { "no slots", 0, {}, 0.5, {} },
        { "negative slot count", -1, { 10 }, 0.5, {} },
        { "one slot, no offsets", 1, {}, 0.5, { 0.0 } },
        { "one slot pushed late", 1, { 45 }, 0.5, { 0.225 } },
        { "even slots without offsets", 4, {}, 0.5, { 0.0, 0.125, 0.25, 0.375 } },
        { "two slots swung 45 (spacing 0.25, gap 0.03)", 2, { 0, 45 }, 0.5, { 0.0, 0.3625 } },
        { "forward pass keeps one gap after predecessors", 4, { 45, -45, 45, -45 }, 0.5,
          { 0.05625, 0.08125, 0.30625, 0.33125 } },
        { "four slots swung 45", 4, { 0, 45, 0, 45 }, 0.5, { 0.0, 0.18125, 0.25, 0.43125 } },
        { "a negative first offset stays at the beat start", 3, { -45, 0, 0 }, 0.5, { 0.0, 0.5 / 3.0, 1.0 / 3.0 } },
        { "missing offsets count as 0", 3, { 0, 30 }, 0.3, { 0.0, 0.13, 0.2 } },
        { "extra offsets are ignored", 2, { 0, 0, 45 }, 0.5, { 0.0, 0.25 } },
        { "offsets are not clamped but the last slot stays a gap before the end", 2, { 0, 300 }, 0.5, { 0.0, 0.47 } },
        { "a slot far early stays one gap after slot 0", 2, { 0, -300 }, 0.5, { 0.0, 0.03 } },
        { "the gap is a fifth of the spacing in short beats", 2, { 0, -300 }, 0.1, { 0.0, 0.01 } },
        { "a beat in quarter notes uses the same rule", 2, { 0, 45 }, 1.0, { 0.0, 0.725 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        expectNear (tandrel::getSlotOffsetsWithinBeat (c.count, c.offsets, c.duration), c.expected);
    }
}

TEST (GetSlotOffsetsWithinBeat, TheFillingOverloadReplacesContentsAndReusesCapacity)
{
    // Sixteen entries of 99.0; the call must leave exactly the two new offsets in the same buffer.
    std::vector<double> starts (16, 99.0);
    const auto* storage = starts.data();

    tandrel::getSlotOffsetsWithinBeat (2, { 0, 45 }, 0.5, starts);
    expectNear (starts, { 0.0, 0.3625 });
    EXPECT_EQ (starts.data(), storage);

    // A count of 0 empties the vector.
    tandrel::getSlotOffsetsWithinBeat (0, {}, 0.5, starts);
    EXPECT_TRUE (starts.empty());
}

//==============================================================================
TEST (CreateBarPlaybackPlan, FourQuarterBeatsAt120BpmAreHalfASecondApart)
{
    // At 120 bpm with one quarter note per beat, beats fall every 60 / 120 = 0.5 s, and each click
    // lasts until the next one.
    auto options = makeOptions (fourQuarters);
    options.barNumber = 7;
    const auto plan = tandrel::createBarPlaybackPlan (options);

    EXPECT_EQ (plan.barNumber, 7);
    EXPECT_DOUBLE_EQ (plan.secondsPerBeat, 0.5);
    EXPECT_FALSE (plan.muted);
    expectNear (slotTimes (plan), { 0.0, 0.5, 1.0, 1.5 });
    expectAudioEvents (plan, { { 0, 0, accent, 0.0, 0.5 },
                               { 1, 0, normal, 0.5, 0.5 },
                               { 2, 0, normal, 1.0, 0.5 },
                               { 3, 0, normal, 1.5, 0.5 } });
}

TEST (CreateBarPlaybackPlan, SecondsPerBeatFallsBackTo120BpmAndOneQuarterNotePerBeat)
{
    struct Case { double tempo; double quarterNotesPerBeat; double expected; };
    // A tempo of 0 or below falls back to 120, and quarter notes per beat of 0 or below fall back
    // to 1. Seconds per beat is (60 / tempo) * quarter notes per beat, e.g. 60 bpm at 1.5 gives
    // 1.5 s, and tempo 0 at 2.0 gives 0.5 * 2 = 1.0 s.
    const std::vector<Case> cases {
        { 120.0, 1.0, 0.5 },  { 0.0, 1.0, 0.5 },   { -60.0, 1.0, 0.5 }, { 120.0, 0.0, 0.5 },
        { 120.0, -2.0, 0.5 }, { 120.0, 0.5, 0.25 }, { 60.0, 1.5, 1.5 },  { 0.0, 2.0, 1.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.tempo) + " bpm, " + std::to_string (c.quarterNotesPerBeat) + " qn");
        auto options = makeOptions (fourQuarters, c.tempo);
        options.quarterNotesPerBeat = c.quarterNotesPerBeat;
        const auto plan = tandrel::createBarPlaybackPlan (options);

        EXPECT_DOUBLE_EQ (plan.secondsPerBeat, c.expected);
        expectNear (slotTimes (plan), { 0.0, c.expected, 2.0 * c.expected, 3.0 * c.expected });
    }
}

TEST (CreateBarPlaybackPlan, SlotTimesAddBeatStartSlotStartAndThePocket)
{
    // Two beats of two slots; at 120 bpm the slots are 0.25 s apart, and 45% swing moves each
    // second slot to 0.3625 s after its beat.
    const BeatPattern swungEighths { { accent, ghost }, { normal, ghost } };
    const TimingPattern swing45 { { 0, 45 }, { 0, 45 } };

    struct Case { const char* name; int pocketMs; TimingPattern timing; std::vector<double> expected; };
    // Each time is beat start plus slot offset plus pocket, e.g. swung beat 2 slot 2 is 0.5 +
    // 0.3625 = 0.8625. The pocket is clamped to ±100 ms, so -250 ms gives -0.1 s, which puts the
    // first slot before the bar.
    const std::vector<Case> cases {
        { "straight", 0, {}, { 0.0, 0.25, 0.5, 0.75 } },
        { "swung", 0, swing45, { 0.0, 0.3625, 0.5, 0.8625 } },
        { "timing shorter than the pattern leaves later beats straight", 0, { { 0, 45 } }, { 0.0, 0.3625, 0.5, 0.75 } },
        { "pocket +100 ms", 100, {}, { 0.1, 0.35, 0.6, 0.85 } },
        { "pocket -40 ms moves the first slot before the bar", -40, {}, { -0.04, 0.21, 0.46, 0.71 } },
        { "pocket -250 ms is clamped to -100 ms", -250, {}, { -0.1, 0.15, 0.4, 0.65 } },
        { "pocket 250 ms is clamped to 100 ms", 250, swing45, { 0.1, 0.4625, 0.6, 0.9625 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto plan = tandrel::createBarPlaybackPlan (makeOptions (swungEighths, 120.0, c.pocketMs, c.timing));
        expectNear (slotTimes (plan), c.expected);
    }
}

TEST (CreateBarPlaybackPlan, SlotEventsListEverySlotBeatByBeatIncludingOffSlots)
{
    const auto plan = tandrel::createBarPlaybackPlan (makeOptions ({ { accent, off, ghost }, { off }, { normal, ghost } }));

    // Every slot appears in order, beat by beat, off slots included, so a beat holding only an off
    // slot still gives one event.
    const std::vector<std::pair<int, int>> expectedIndices { { 0, 0 }, { 0, 1 }, { 0, 2 }, { 1, 0 }, { 2, 0 }, { 2, 1 } };
    const std::vector<SubdivisionSound> expectedSounds { accent, off, ghost, off, normal, ghost };

    ASSERT_EQ (plan.slotEvents.size(), expectedIndices.size());

    for (std::size_t i = 0; i < expectedIndices.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (plan.slotEvents[i].beatIndex, expectedIndices[i].first);
        EXPECT_EQ (plan.slotEvents[i].slotIndex, expectedIndices[i].second);
        EXPECT_EQ (plan.slotEvents[i].sound, expectedSounds[i]);
    }
}

TEST (CreateBarPlaybackPlan, AudioEventsLastUntilTheNextSlotOrTheNominalBarEndAndAtLeast10Ms)
{
    struct Case { const char* name; CreateBarPlaybackPlanOptions options; std::vector<ExpectedAudioEvent> expected; };
    // A click lasts until the next slot's time, off slots included. The last one lasts until the
    // nominal bar end, beats times seconds per beat with no pocket, and never less than 0.01 s.
    // With a 100 ms pocket the last click spans 1.6 to 2.0, so 0.4 s. At 600 bpm a one-beat bar
    // ends at 0.1 s, so a click at 0.095 s gets 0.01 s, not 0.005 s.
    const std::vector<Case> cases {
        { "an off slot ends the preceding click and sounds nothing",
          makeOptions ({ { accent, off }, { normal } }),
          { { 0, 0, accent, 0.0, 0.25 }, { 1, 0, normal, 0.5, 0.5 } } },
        { "the last slot runs to the nominal bar end without the pocket",
          makeOptions (fourQuarters, 120.0, 100),
          { { 0, 0, accent, 0.1, 0.5 }, { 1, 0, normal, 0.6, 0.5 }, { 2, 0, normal, 1.1, 0.5 }, { 3, 0, normal, 1.6, 0.4 } } },
        { "a negative pocket lengthens the last click",
          makeOptions (fourQuarters, 120.0, -100),
          { { 0, 0, accent, -0.1, 0.5 }, { 1, 0, normal, 0.4, 0.5 }, { 2, 0, normal, 0.9, 0.5 }, { 3, 0, normal, 1.4, 0.6 } } },
        { "less than 10 ms before the bar end gives 10 ms",
          makeOptions ({ { accent } }, 600.0, 95), { { 0, 0, accent, 0.095, 0.01 } } },
        { "a click after the bar end gives 10 ms",
          makeOptions ({ { accent } }, 1000.0, 100), { { 0, 0, accent, 0.1, 0.01 } } },
        { "unknown sound values are audible",
          makeOptions ({ { static_cast<SubdivisionSound> (7) } }), { { 0, 0, static_cast<SubdivisionSound> (7), 0.0, 0.5 } } },
        { "an all-off bar has no audio events", makeOptions ({ { off, off }, { off } }), {} },
        { "an empty pattern has no events", makeOptions ({}), {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        expectAudioEvents (tandrel::createBarPlaybackPlan (c.options), c.expected);
    }
}

TEST (CreateBarPlaybackPlan, BarsInTheMutedPartOfTheCycleKeepSlotEventsButHaveNoAudioEvents)
{
    struct Case { int bar; bool muted; };
    // playBars 3 and muteBars 1 make a four-bar cycle in which bars 4 and 8 are muted; a muted bar
    // still keeps all four slot events.
    const std::vector<Case> cases { { 1, false }, { 2, false }, { 3, false }, { 4, true }, { 5, false }, { 8, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bar);
        auto options = makeOptions (fourQuarters);
        options.barNumber = c.bar;
        options.barMutingEnabled = true;
        options.playBars = 3;
        options.muteBars = 1;
        const auto plan = tandrel::createBarPlaybackPlan (options);

        EXPECT_EQ (plan.muted, c.muted);
        EXPECT_EQ (plan.slotEvents.size(), 4u);
        EXPECT_EQ (plan.audioEvents.size(), c.muted ? 0u : 4u);
    }
}

TEST (CreateBarPlaybackPlan, TheFillingOverloadMatchesTheValueResultAndReusesCapacity)
{
    // Three beats of four slots give 12 audio events, growing both vectors beyond what the later
    // runs need.
    auto big = makeOptions ({ { accent, ghost, ghost, ghost }, { normal, ghost, ghost, ghost }, { normal, ghost, ghost, ghost } }, 90.0, 30,
                            { { 0, 20, 0, 20 } });
    big.barNumber = 4;
    big.playBars = 3;

    BarPlaybackPlan plan;
    tandrel::createBarPlaybackPlan (big, plan);
    ASSERT_EQ (plan.audioEvents.size(), 12u);
    const auto* slotStorage = plan.slotEvents.data();
    const auto* audioStorage = plan.audioEvents.data();

    // Muting bar 4 with three play bars empties the audio events; the data-pointer checks below
    // show the storage is kept.
    big.barMutingEnabled = true;
    tandrel::createBarPlaybackPlan (big, plan);
    ASSERT_TRUE (plan.muted);
    ASSERT_TRUE (plan.audioEvents.empty());

    // A smaller plan, with tempo 0 falling back to 120 bpm and a -20 ms pocket, must reuse the
    // same buffers.
    tandrel::createBarPlaybackPlan (makeOptions ({ { ghost, off }, { normal } }, 0.0, -20), plan);

    EXPECT_EQ (plan.slotEvents.data(), slotStorage);
    EXPECT_EQ (plan.audioEvents.data(), audioStorage);

    // The value overload is the reference, and the exact equality below requires both overloads to
    // compute identically.
    const auto expected = tandrel::createBarPlaybackPlan (makeOptions ({ { ghost, off }, { normal } }, 0.0, -20));
    EXPECT_EQ (plan.barNumber, expected.barNumber);
    EXPECT_EQ (plan.secondsPerBeat, expected.secondsPerBeat);
    EXPECT_EQ (plan.muted, expected.muted);
    EXPECT_EQ (slotTimes (plan), slotTimes (expected));
    ASSERT_EQ (plan.audioEvents.size(), expected.audioEvents.size());

    for (std::size_t i = 0; i < expected.audioEvents.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (plan.audioEvents[i].sound, expected.audioEvents[i].sound);
        EXPECT_EQ (plan.audioEvents[i].startSeconds, expected.audioEvents[i].startSeconds);
        EXPECT_EQ (plan.audioEvents[i].durationSeconds, expected.audioEvents[i].durationSeconds);
    }
}

//==============================================================================
TEST (IsBarMutedInCycle, MutesTheBarsAfterThePlayBarsOfEachCycle)
{
    struct Case { int bar; bool enabled; int play; int mute; bool expected; };
    // With play 3 and mute 1, bars 1 to 3 play, bar 4 is muted, and then the cycle repeats. Play 1
    // with mute 1 alternates, and play 0 with mute 2 mutes bar 1. Disabled muting, a total cycle
    // length of zero or below, and the INT_MAX and INT_MIN extremes all expect a playing bar.
    const std::vector<Case> cases {
        { 1, true, 3, 1, false }, { 2, true, 3, 1, false }, { 3, true, 3, 1, false }, { 4, true, 3, 1, true },
        { 5, true, 3, 1, false }, { 8, true, 3, 1, true },  { 4, false, 3, 1, false },
        { 1, true, 0, 0, false }, { 2, true, 0, 0, false }, { 3, true, 2, -2, false }, { 1, true, -1, -1, false },
        { 1, true, 1, 1, false }, { 2, true, 1, 1, true },  { 3, true, 1, 1, false },
        { 1, true, 0, 2, true },  { 2, true, 2, 0, false },
        { 0, true, 3, 1, false }, { -1, true, 1, 3, false }, // truncating remainder: positions 0 and -1
        { 1, true, INT_MAX, INT_MAX, false }, { INT_MIN, true, 1, 1, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("bar " + std::to_string (c.bar) + " play " + std::to_string (c.play) + " mute " + std::to_string (c.mute));
        EXPECT_EQ (tandrel::isBarMutedInCycle (c.bar, c.enabled, c.play, c.mute), c.expected);
    }
}

//==============================================================================
TEST (NextMeasureBoundaryPpq, GivesTheFirstBoundaryWhoseShiftedStartIsNotBeforeThePosition)
{
    struct Case { double position; double barStart; double barLength; double offset; double expected; };
    // Boundaries lie at barStart + k * barLength, and the result is the first one whose start plus
    // offset is not before the position. With offset 0.5, position 4.5 keeps boundary 4 since 4 +
    // 0.5 = 4.5, while 4.6 moves on to 8. With start 1 and length 3, position 7.25 passes 7 and
    // gives 10. Negative positions reach back, so -5 gives -4.
    const std::vector<Case> cases {
        { 5.0, 0.0, 4.0, 0.0, 8.0 },
        { 4.0, 0.0, 4.0, 0.0, 4.0 },
        { 4.5, 1.0, 4.0, 0.0, 5.0 },
        { 0.0, 0.0, 4.0, 0.0, 0.0 },
        { -1.0, 0.0, 4.0, 0.0, 0.0 },
        { -5.0, 0.0, 4.0, 0.0, -4.0 },
        { 4.0, 0.0, 4.0, 0.5, 4.0 },
        { 4.5, 0.0, 4.0, 0.5, 4.0 },
        { 4.6, 0.0, 4.0, 0.5, 8.0 },
        { 3.8, 0.0, 4.0, -0.2, 4.0 },
        { 3.9, 0.0, 4.0, -0.2, 8.0 },
        { 7.0, 1.0, 3.0, 0.0, 7.0 },
        { 7.25, 1.0, 3.0, 0.0, 10.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("position " + std::to_string (c.position) + " offset " + std::to_string (c.offset));
        EXPECT_DOUBLE_EQ (tandrel::nextMeasureBoundaryPpq (c.position, c.barStart, c.barLength, c.offset), c.expected);
    }
}

//==============================================================================
TEST (FormatPlaybackPlanSummary, ListsUpToMaxEventsOrNone)
{
    const auto twoBeats = tandrel::createBarPlaybackPlan (makeOptions ({ { accent }, { normal } }));

    // Bar 12 with a -100 ms pocket and 45% swing: the ghost in beat 2 lands at 0.5 + 0.3625 - 0.1
    // = 0.7625 s, shown as 0.76, and beat 1's off slot is not listed.
    auto swung = makeOptions ({ { accent, off }, { normal, ghost } }, 120.0, -100, { { 0, 45 }, { 0, 45 } });
    swung.barNumber = 12;
    const auto swungPlan = tandrel::createBarPlaybackPlan (swung);

    auto mutedOptions = makeOptions (fourQuarters);
    mutedOptions.barNumber = 4;
    mutedOptions.barMutingEnabled = true;
    mutedOptions.playBars = 3;
    const auto mutedPlan = tandrel::createBarPlaybackPlan (mutedOptions);

    BarPlaybackPlan unknownSound;
    // A hand-built event with an undeclared sound at beat index 2, slot index 3 and 1.005 s; it is
    // expected as B3S4 unknown @1.00s.
    unknownSound.audioEvents.push_back ({ 2, 3, static_cast<SubdivisionSound> (9), 1.005, 0.1 });

    const BarPlaybackPlan emptyPlan;

    struct Case { const char* name; const BarPlaybackPlan& plan; int maxEvents; std::string expected; };
    // A line gives the bar number and active or muted, then up to maxEvents audio events as B(beat
    // + 1)S(slot + 1), the sound's colour and the start to two decimals, joined by " ; ". Accent
    // shows as orange, normal as green and ghost as blue. With nothing listed, whether from
    // maxEvents of 0 or below, a muted bar or an empty plan, it reads "events none".
    const std::vector<Case> cases {
        { "the documented example", twoBeats, 8, "Bar 1 active | events B1S1 orange @0.00s ; B2S1 green @0.50s" },
        { "max events equal to the count", twoBeats, 2, "Bar 1 active | events B1S1 orange @0.00s ; B2S1 green @0.50s" },
        { "max events cuts the list", twoBeats, 1, "Bar 1 active | events B1S1 orange @0.00s" },
        { "max events 0", twoBeats, 0, "Bar 1 active | events none" },
        { "negative max events", twoBeats, -3, "Bar 1 active | events none" },
        { "a muted plan", mutedPlan, 8, "Bar 4 muted | events none" },
        { "an empty plan", emptyPlan, 8, "Bar 1 active | events none" },
        { "negative times, off slots skipped, one-based slot numbers", swungPlan, 8,
          "Bar 12 active | events B1S1 orange @-0.10s ; B2S1 green @0.40s ; B2S2 blue @0.76s" },
        { "unknown sounds", unknownSound, 8, "Bar 1 active | events B3S4 unknown @1.00s" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (tandrel::formatPlaybackPlanSummary (c.plan, c.maxEvents), c.expected);
    }
}

} // namespace

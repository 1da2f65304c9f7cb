/*
 * Exercises the beat-pattern model with table-driven Google Test cases: each test builds a vector
 * of inputs and expected results, loops over it, and tags every check with SCOPED_TRACE so a
 * failure names its row. The cases cover conversions between time signatures, beat counts and
 * sound names, and the functions that build, resize and edit a BeatPattern (beats of sound slots)
 * and its parallel TimingPattern (one offset per slot). They also cover clamping of numeric ranges
 * and label and summary text. The edit functions are called on const inputs and compared with new
 * values, except the two ...Into functions, which fill caller storage.
 */
#include "model/BeatPattern.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

namespace
{
using tandrel::BeatPattern;
using tandrel::SubdivisionSound;
using tandrel::TimeSignature;
using tandrel::TimingPattern;

// Short aliases so the expected patterns below read like rows of slot sounds.
constexpr auto off = SubdivisionSound::off;
constexpr auto normal = SubdivisionSound::normal;
constexpr auto accent = SubdivisionSound::accent;
constexpr auto ghost = SubdivisionSound::ghost;

// Casting any int lets the tables reach counts with no named enumerator, such as 0, negatives and
// bars past sixteen, and sounds outside the four named ones, to probe the fallback branches.
TimeSignature beats (int count) { return static_cast<TimeSignature> (count); }
SubdivisionSound soundValue (int value) { return static_cast<SubdivisionSound> (value); }

//==============================================================================
TEST (TimeSignature, EveryEnumeratorConvertsToItsBeatsPerBar)
{
    // One row per named signature, so a renumbered or reordered enumerator fails on its own row.
    const std::vector<std::pair<TimeSignature, int>> cases {
        { TimeSignature::oneBeat, 1 },        { TimeSignature::twoBeats, 2 },      { TimeSignature::threeBeats, 3 },
        { TimeSignature::fourBeats, 4 },      { TimeSignature::fiveBeats, 5 },     { TimeSignature::sixBeats, 6 },
        { TimeSignature::sevenBeats, 7 },     { TimeSignature::eightBeats, 8 },    { TimeSignature::nineBeats, 9 },
        { TimeSignature::tenBeats, 10 },      { TimeSignature::elevenBeats, 11 },  { TimeSignature::twelveBeats, 12 },
        { TimeSignature::thirteenBeats, 13 }, { TimeSignature::fourteenBeats, 14 }, { TimeSignature::fifteenBeats, 15 },
        { TimeSignature::sixteenBeats, 16 } };

    for (const auto& [signature, expected] : cases)
    {
        SCOPED_TRACE (expected);
        EXPECT_EQ (tandrel::toBeatsPerBar (signature), expected);
    }
}

TEST (SubdivisionSound, DisplayNamesFollowTheTableAndOtherValuesAreUnknown)
{
    // The display names are colour words rather than enumerator names; 4 and -1 lie just outside
    // the 0..3 values pinned below and must both fall back to "unknown".
    const std::vector<std::pair<SubdivisionSound, std::string>> cases { { off, "off" },
                                                                         { normal, "green" },
                                                                         { accent, "orange" },
                                                                         { ghost, "blue" },
                                                                         { soundValue (4), "unknown" },
                                                                         { soundValue (-1), "unknown" } };

    for (const auto& [sound, expected] : cases)
    {
        SCOPED_TRACE (expected);
        EXPECT_EQ (tandrel::toDisplayString (sound), expected);
    }
}

// The sound values are packed into the editor's playing-slot word; the limits are the documented ones.
static_assert (static_cast<int> (off) == 0 && static_cast<int> (normal) == 1
               && static_cast<int> (accent) == 2 && static_cast<int> (ghost) == 3);
// These limits fail the build rather than a test if they change; the tables below hard-code
// -45/45, -100/100 and four slots and depend on them.
static_assert (tandrel::minTimingOffset == -45 && tandrel::maxTimingOffset == 45);
static_assert (tandrel::minGlobalTimingOffsetMs == -100 && tandrel::maxGlobalTimingOffsetMs == 100);
static_assert (tandrel::maxSlotsPerBeat == 4);
// A bar may be longer than any pattern, which the GetBarSignature and ResizePattern cases rely on.
static_assert (tandrel::maxPatternBeats == 16 && tandrel::maxBarBeats >= tandrel::maxPatternBeats);

//==============================================================================
TEST (GetBarSignature, TakesTheHostsOwnBeatsAndFourWithoutAUsableNumerator)
{
    // hasNumerator false stands for a host with no time signature; its numerator is then ignored,
    // so 7 still gives four beats.
    struct Case { const char* name; bool hasNumerator; int numerator; int expected; };
    // Any numerator from 1 to maxBarBeats is kept as given; everything outside that range,
    // including 0, negatives, maxBarBeats + 1 and INT_MAX, falls back to four beats.
    const std::vector<Case> cases {
        { "one beat", true, 1, 1 },
        { "six eight", true, 6, 6 },
        { "seven eight", true, 7, 7 },
        { "twelve eight", true, 12, 12 },
        { "sixteen sixteen", true, 16, 16 },
        { "a bar longer than any pattern keeps its beats", true, 17, 17 },
        { "the longest bar followed", true, tandrel::maxBarBeats, tandrel::maxBarBeats },
        { "a numerator past the longest bar", true, tandrel::maxBarBeats + 1, 4 },
        { "a huge numerator", true, INT_MAX, 4 },
        { "zero", true, 0, 4 },
        { "negative", true, -7, 4 },
        { "no time signature at all", false, 7, 4 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (tandrel::toBeatsPerBar (tandrel::getBarSignature (c.hasNumerator, c.numerator)), c.expected);
    }
}

TEST (GetPatternSignature, FollowsTheBarUpToSixteenBeats)
{
    // The pattern follows the bar but is capped at sixteen beats, so a 17-beat bar or the longest
    // bar both give 16.
    const std::vector<std::pair<int, int>> barToPattern { { 1, 1 }, { 4, 4 }, { 7, 7 }, { 15, 15 }, { 16, 16 },
                                                          { 17, 16 }, { tandrel::maxBarBeats, 16 } };

    for (const auto& [bar, expected] : barToPattern)
    {
        SCOPED_TRACE (bar);
        EXPECT_EQ (tandrel::toBeatsPerBar (tandrel::getPatternSignature (beats (bar))), expected);
    }
}

//==============================================================================
TEST (CreateDefaultPattern, GivesOrangeThenGreenSingleSlotBeatsAndNothingBelowOneBeat)
{
    struct Case { int beatsPerBar; BeatPattern expected; };
    // Beat 0 is a single accent slot and every later beat a single normal slot; a count of zero or
    // below gives an empty pattern rather than one beat.
    const std::vector<Case> cases {
        { 1, { { accent } } },
        { 3, { { accent }, { normal }, { normal } } },
        { 4, { { accent }, { normal }, { normal }, { normal } } },
        { 6, { { accent }, { normal }, { normal }, { normal }, { normal }, { normal } } },
        { 0, {} },
        { -3, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.beatsPerBar);
        EXPECT_EQ (tandrel::createDefaultPattern (beats (c.beatsPerBar)), c.expected);
    }
}

TEST (CreateResetBeatPattern, GivesOrangeBlueOnBeatZeroAndGreenBlueElsewhere)
{
    // A reset beat always has two slots; only index 0 starts with accent, and -1 is treated like
    // any other non-zero index.
    const std::vector<std::pair<int, std::vector<SubdivisionSound>>> cases { { 0, { accent, ghost } },
                                                                              { 1, { normal, ghost } },
                                                                              { 5, { normal, ghost } },
                                                                              { -1, { normal, ghost } } };

    for (const auto& [beatIndex, expected] : cases)
    {
        SCOPED_TRACE (beatIndex);
        EXPECT_EQ (tandrel::createResetBeatPattern (beatIndex), expected);
    }
}

TEST (CreateDefaultTimingPattern, GivesOneZeroPerBeatAndNothingBelowOneBeat)
{
    // The timing pattern has the same shape as the default beat pattern: one beat of one zero
    // offset per beat.
    const std::vector<std::pair<int, TimingPattern>> cases { { 1, { { 0 } } },
                                                             { 4, { { 0 }, { 0 }, { 0 }, { 0 } } },
                                                             { 6, { { 0 }, { 0 }, { 0 }, { 0 }, { 0 }, { 0 } } },
                                                             { 0, {} },
                                                             { -2, {} } };

    for (const auto& [beatsPerBar, expected] : cases)
    {
        SCOPED_TRACE (beatsPerBar);
        EXPECT_EQ (tandrel::createDefaultTimingPattern (beats (beatsPerBar)), expected);
    }
}

TEST (CreateSwingTimingPattern, SwingsOddSlotsOfTwoAndFourSlotBeatsByTheClampedAmount)
{
    // Beats of one, two, three and four slots, so swing should land only on slots 1 and 3 of the
    // two- and four-slot beats while the one- and three-slot beats stay at zero.
    const BeatPattern pattern { { accent }, { normal, ghost }, { normal, ghost, ghost }, { normal, ghost, normal, ghost } };

    struct Case { int amount; TimingPattern expected; };
    // The amount is clamped to 0..45 before use: 60 gives 45 and -5 gives 0, so amount 20 on the
    // four-slot beat gives {0, 20, 0, 20}.
    const std::vector<Case> cases {
        { 20, { { 0 }, { 0, 20 }, { 0, 0, 0 }, { 0, 20, 0, 20 } } },
        { 45, { { 0 }, { 0, 45 }, { 0, 0, 0 }, { 0, 45, 0, 45 } } },
        { 60, { { 0 }, { 0, 45 }, { 0, 0, 0 }, { 0, 45, 0, 45 } } },
        { 0, { { 0 }, { 0, 0 }, { 0, 0, 0 }, { 0, 0, 0, 0 } } },
        { -5, { { 0 }, { 0, 0 }, { 0, 0, 0 }, { 0, 0, 0, 0 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.amount);
        EXPECT_EQ (tandrel::createSwingTimingPattern (pattern, c.amount), c.expected);
    }
}

TEST (CreateSwingTimingPattern, KeepsThePatternShapeIncludingEmptyBeats)
{
    // An empty beat stays empty in the timing result instead of gaining a default slot, unlike
    // resizePattern; an empty pattern gives an empty result.
    const BeatPattern pattern { {}, { normal, ghost } };
    EXPECT_EQ (tandrel::createSwingTimingPattern (pattern, 10), (TimingPattern { {}, { 0, 10 } }));
    EXPECT_TRUE (tandrel::createSwingTimingPattern ({}, 10).empty());
}

//==============================================================================
TEST (Clamps, LimitEachValueToItsInclusiveRange)
{
    // One input goes through three clamps with different ranges: swing 0..45, timing -45..45,
    // global -100..100; for example -46 gives 0, -45 and -46.
    struct Case { int input; int swing; int timing; int global; };
    const std::vector<Case> cases {
        { INT_MIN, 0, -45, -100 },
        { -250, 0, -45, -100 },
        { -101, 0, -45, -100 },
        { -100, 0, -45, -100 },
        { -46, 0, -45, -46 },
        { -45, 0, -45, -45 },
        { -5, 0, -5, -5 },
        { 0, 0, 0, 0 },
        { 20, 20, 20, 20 },
        { 45, 45, 45, 45 },
        { 46, 45, 45, 46 },
        { 60, 45, 45, 60 },
        { 100, 45, 45, 100 },
        { 101, 45, 45, 100 },
        { INT_MAX, 45, 45, 100 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.input);
        EXPECT_EQ (tandrel::clampSwingAmount (c.input), c.swing);
        EXPECT_EQ (tandrel::clampTimingOffset (c.input), c.timing);
        EXPECT_EQ (tandrel::clampGlobalTimingOffsetMs (c.input), c.global);
    }
}

//==============================================================================
TEST (ResizePattern, KeepsExistingBeatsDefaultsMissingOrEmptyOnesAndCutsToFourSlots)
{
    // Beats of two, one, three and two slots, so each beat stays recognisable after resizing.
    const BeatPattern fourFour { { accent, ghost }, { normal }, { ghost, ghost, off }, { normal, normal } };

    struct Case { const char* name; BeatPattern input; int beatsPerBar; BeatPattern expected; };
    // Existing beats are kept in order up to the new count, missing beats are appended as single
    // normal slots, an empty beat becomes accent at beat 0 and normal elsewhere, beats are cut to
    // four slots, unknown sounds are copied, and zero or negative counts give an empty pattern.
    const std::vector<Case> cases {
        { "shrinking drops the last beat", fourFour, 3, { { accent, ghost }, { normal }, { ghost, ghost, off } } },
        { "same size keeps everything", fourFour, 4, fourFour },
        { "growing appends default green beats", fourFour, 6,
          { { accent, ghost }, { normal }, { ghost, ghost, off }, { normal, normal }, { normal }, { normal } } },
        { "an empty beat 0 becomes orange", { {}, { ghost } }, 2, { { accent }, { ghost } } },
        { "an empty later beat becomes green", { { ghost }, {} }, 2, { { ghost }, { normal } } },
        { "five slots are cut to the first four", { { accent, ghost, normal, off, ghost } }, 1, { { accent, ghost, normal, off } } },
        { "an empty input gives the default", {}, 4, { { accent }, { normal }, { normal }, { normal } } },
        { "unknown slot values are copied as they are", { { soundValue (9) } }, 1, { { soundValue (9) } } },
        { "a long meter appends default green beats", fourFour, 9,
          { { accent, ghost }, { normal }, { ghost, ghost, off }, { normal, normal }, { normal }, { normal }, { normal }, { normal }, { normal } } },
        { "a six-beat pattern read in seven eight", { { accent }, { ghost }, { ghost }, { normal }, { ghost }, { ghost } }, 7,
          { { accent }, { ghost }, { ghost }, { normal }, { ghost }, { ghost }, { normal } } },
        { "sixteen beats read in four four keep the first four", BeatPattern (16, { ghost, ghost }), 4, BeatPattern (4, { ghost, ghost }) },
        { "zero beats give an empty pattern", fourFour, 0, {} },
        { "negative beats give an empty pattern", fourFour, -1, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (tandrel::resizePattern (c.input, beats (c.beatsPerBar)), c.expected);
    }
}

TEST (ResizePattern, ABarLongerThanSixteenBeatsPlaysTheFirstSixteenAndThenDefaultBeats)
{
    // Whatever the input holds past the sixteenth beat is not a beat the user could edit or save.
    const BeatPattern twentyGhost (20, { ghost, off });
    // Only the first sixteen input beats are read, so beats 16 to 19 come out as default normal
    // beats even though the input holds ghost and off there.
    const auto fitted = tandrel::resizePattern (twentyGhost, beats (20));

    ASSERT_EQ (fitted.size(), 20u);
    for (size_t beat = 0; beat < fitted.size(); ++beat)
    {
        SCOPED_TRACE (beat);
        const std::vector<SubdivisionSound> expected = beat < 16 ? std::vector<SubdivisionSound> { ghost, off }
                                                                 : std::vector<SubdivisionSound> { normal };
        EXPECT_EQ (fitted[beat], expected);
    }
}

TEST (FitBeatInto, WritesTheFittedBeatIntoTheGivenStorageWithoutReplacingIt)
{
    // The rows cover a five-slot beat to cut, a plain beat, an empty later beat, and 18 requested
    // beats, so beats past the input and past sixteen are included.
    const BeatPattern input { { ghost, normal, normal, off, accent }, { normal }, {} };
    const auto expected = tandrel::resizePattern (input, beats (18));

    std::vector<SubdivisionSound> beat;
    // Reserving four slots up front means no fitted beat needs more room; the data() check then
    // shows fitBeatInto rewrites the vector's contents without reallocating it.
    beat.reserve ((size_t) tandrel::maxSlotsPerBeat);
    const auto* storage = beat.data();

    for (int index = 0; index < 18; ++index)
    {
        SCOPED_TRACE (index);
        // Each call must match the same beat of resizePattern, so the per-beat and whole-pattern
        // paths agree.
        tandrel::fitBeatInto (input, index, beat);
        EXPECT_EQ (beat, expected[(size_t) index]);
        EXPECT_EQ (beat.data(), storage);
    }

    // A negative index is expected to give the same single normal slot as beat 17, a beat beyond
    // the input that is not beat 0.
    tandrel::fitBeatInto (input, -1, beat);
    EXPECT_EQ (beat, expected[17]);
}

TEST (CreateSwingOffsetsInto, GivesOneBeatOfTheSwingTimingPatternInTheGivenStorage)
{
    const BeatPattern pattern { { accent }, { normal, ghost }, { normal, ghost, ghost }, { normal, ghost, normal, ghost } };
    // The amount 70 is clamped to 45 on both paths; each beat produced into the reused vector must
    // equal that beat of the whole swing pattern.
    const auto expected = tandrel::createSwingTimingPattern (pattern, 70);

    std::vector<int> offsets;
    offsets.reserve ((size_t) tandrel::maxSlotsPerBeat);
    const auto* storage = offsets.data();

    for (size_t beat = 0; beat < pattern.size(); ++beat)
    {
        SCOPED_TRACE (beat);
        tandrel::createSwingOffsetsInto (pattern[beat], 70, offsets);
        EXPECT_EQ (offsets, expected[beat]);
        EXPECT_EQ (offsets.data(), storage);
    }
}

//==============================================================================
TEST (AddSlotToBeat, AppendsGhostBelowFourSlotsAndOtherwiseReturnsTheInput)
{
    // Beats of one, four and three slots: a ghost is appended to the one- and three-slot beats,
    // while the full beat and the indices 3 and -1 leave the input as it was.
    const BeatPattern input { { accent }, { normal, ghost, normal, ghost }, { normal, ghost, off } };

    struct Case { int beat; BeatPattern expected; };
    const std::vector<Case> cases {
        { 0, { { accent, ghost }, { normal, ghost, normal, ghost }, { normal, ghost, off } } },
        { 1, input },
        { 2, { { accent }, { normal, ghost, normal, ghost }, { normal, ghost, off, ghost } } },
        { 3, input },
        { -1, input },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.beat);
        EXPECT_EQ (tandrel::addSlotToBeat (input, c.beat), c.expected);
    }
}

TEST (RemoveSlotFromBeat, RemovesTheLastSlotAboveOneSlotAndOtherwiseReturnsTheInput)
{
    // Only the last slot of a beat with two or more slots is removed; the single-slot beat 0, the
    // empty beat 2 and indices 3 and -1 are left unchanged.
    const BeatPattern input { { accent }, { normal, ghost, normal, ghost }, {} };

    struct Case { int beat; BeatPattern expected; };
    const std::vector<Case> cases {
        { 0, input },
        { 1, { { accent }, { normal, ghost, normal }, {} } },
        { 2, input },
        { 3, input },
        { -1, input },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.beat);
        EXPECT_EQ (tandrel::removeSlotFromBeat (input, c.beat), c.expected);
    }
}

TEST (CycleSlotSound, StepsOffNormalAccentGhostAndUnknownValuesBecomeNormal)
{
    // Cycling goes off, normal, accent, ghost and back to off; any other value, here 7 and -1,
    // resets to normal.
    const std::vector<std::pair<SubdivisionSound, SubdivisionSound>> cases { { off, normal },
                                                                              { normal, accent },
                                                                              { accent, ghost },
                                                                              { ghost, off },
                                                                              { soundValue (7), normal },
                                                                              { soundValue (-1), normal } };

    for (const auto& [before, after] : cases)
    {
        SCOPED_TRACE (static_cast<int> (before));
        const BeatPattern input { { accent }, { normal, before } };
        EXPECT_EQ (tandrel::cycleSlotSound (input, 1, 1), (BeatPattern { { accent }, { normal, after } }));
    }
}

TEST (CycleSlotSound, FourCyclesReturnEverySoundToItsStart)
{
    // The cycle has length four, so four steps from each named sound must land on it again;
    // unknown values are left out because they jump to normal.
    for (const auto start : { off, normal, accent, ghost })
    {
        SCOPED_TRACE (static_cast<int> (start));
        BeatPattern pattern { { start } };

        for (int i = 0; i < 4; ++i)
            pattern = tandrel::cycleSlotSound (pattern, 0, 0);

        EXPECT_EQ (pattern, (BeatPattern { { start } }));
    }
}

TEST (CycleSlotSound, InvalidIndicesReturnTheInput)
{
    const BeatPattern input { { accent }, { normal, ghost } };
    // Each pair misses: beats -1 and 2 are outside two beats, slot 1 is past one-slot beat 0, and
    // slots 2 and -1 are outside two-slot beat 1.
    const std::vector<std::pair<int, int>> cases { { -1, 0 }, { 2, 0 }, { 0, 1 }, { 1, 2 }, { 1, -1 } };

    for (const auto& [beat, slot] : cases)
    {
        SCOPED_TRACE (std::to_string (beat) + "/" + std::to_string (slot));
        EXPECT_EQ (tandrel::cycleSlotSound (input, beat, slot), input);
    }
}

//==============================================================================
TEST (ResizeTimingPattern, GivesThePatternShapeWithClampedEntriesAndZerosForMissingOnes)
{
    // The beat pattern fixes the shape of two, one and three slots; the timing is trimmed,
    // zero-filled and clamped to -45..45 to fit it.
    const BeatPattern pattern { { accent, ghost }, { normal }, { normal, ghost, ghost } };

    struct Case { const char* name; TimingPattern timing; TimingPattern expected; };
    const std::vector<Case> cases {
        { "empty timing gives all zeros", {}, { { 0, 0 }, { 0 }, { 0, 0, 0 } } },
        { "matching shape is kept", { { 1, 2 }, { 3 }, { 4, 5, 6 } }, { { 1, 2 }, { 3 }, { 4, 5, 6 } } },
        { "entries are clamped", { { 80, -80 }, { 45 }, { -45, INT_MIN, INT_MAX } }, { { 45, -45 }, { 45 }, { -45, -45, 45 } } },
        { "short beats and missing beats are zero-filled", { { 7 }, {} }, { { 7, 0 }, { 0 }, { 0, 0, 0 } } },
        { "extra slots and beats are dropped", { { 1, 2, 3 }, { 4, 5 }, { 6, 7, 8, 9 }, { 10 } }, { { 1, 2 }, { 4 }, { 6, 7, 8 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (tandrel::resizeTimingPattern (c.timing, pattern), c.expected);
    }

    // An empty beat pattern gives an empty timing pattern whatever the timing holds.
    EXPECT_TRUE (tandrel::resizeTimingPattern ({ { 1 } }, {}).empty());
}

TEST (AddTimingSlotToBeat, AppendsZeroThenFitsThePatternShape)
{
    const BeatPattern grown { { accent, ghost }, { normal, ghost } };

    // The pattern passed is the one after its slot was added; a zero is appended to the timing
    // beat and the result is fitted to the pattern, so an invalid index changes nothing by itself
    // yet the fit still fills and clamps, as 90 becoming 45 shows.
    struct Case { const char* name; TimingPattern timing; BeatPattern pattern; int beat; TimingPattern expected; };
    const std::vector<Case> cases {
        { "appends a zero to the grown beat", { { 10, 20 }, { 30 } }, grown, 1, { { 10, 20 }, { 30, 0 } } },
        { "an invalid index still fits the shape", { { 10, 20 }, { 30 } }, grown, 5, { { 10, 20 }, { 30, 0 } } },
        { "a negative index still fits the shape", { { 90 } }, grown, -1, { { 45, 0 }, { 0, 0 } } },
        { "a full beat gets no fifth entry", { { 1, 2, 3, 4 } }, { { normal, ghost, normal, ghost } }, 0, { { 1, 2, 3, 4 } } },
        { "the appended zero is dropped when the pattern beat did not grow", { { 5 } }, { { normal } }, 0, { { 5 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (tandrel::addTimingSlotToBeat (c.timing, c.pattern, c.beat), c.expected);
    }
}

TEST (RemoveTimingSlotFromBeat, RemovesTheLastEntryThenFitsThePatternShape)
{
    struct Case { const char* name; TimingPattern timing; BeatPattern pattern; int beat; TimingPattern expected; };
    // The pattern passed is the one after its slot was removed; in the last case dropping 20
    // leaves {10} and the two-slot pattern refills it to {10, 0}. The single-entry case keeps 10
    // rather than becoming 0, so no entry is removed from a one-entry beat.
    const std::vector<Case> cases {
        { "removes the last entry of the shrunk beat", { { 10, 20, 30 } }, { { normal, ghost } }, 0, { { 10, 20 } } },
        { "a single entry is kept", { { 10 } }, { { normal } }, 0, { { 10 } } },
        { "an invalid index still fits the shape", { { 10, 20, 30 } }, { { normal, ghost } }, 3, { { 10, 20 } } },
        { "removing leaves a zero-filled tail when the pattern still has the slot", { { 10, 20 } }, { { normal, ghost } }, 0, { { 10, 0 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (tandrel::removeTimingSlotFromBeat (c.timing, c.pattern, c.beat), c.expected);
    }
}

TEST (UpdateSlotTiming, SetsAClampedOffsetAtValidIndicesOnly)
{
    const TimingPattern input { { 0, 0 }, { 0 } };

    struct Case { int beat; int slot; int offset; TimingPattern expected; };
    // Offsets are clamped to -45..45, so 80 gives 45; slot 1 of beat 1, beat 2 and negative
    // indices fall outside the input and return it unchanged.
    const std::vector<Case> cases {
        { 0, 1, 20, { { 0, 20 }, { 0 } } },
        { 1, 0, -30, { { 0, 0 }, { -30 } } },
        { 0, 0, 80, { { 45, 0 }, { 0 } } },
        { 1, 0, -80, { { 0, 0 }, { -45 } } },
        { 1, 1, 20, input },
        { 2, 0, 20, input },
        { -1, 0, 20, input },
        { 0, -1, 20, input },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.beat) + "/" + std::to_string (c.slot));
        EXPECT_EQ (tandrel::updateSlotTiming (input, c.beat, c.slot, c.offset), c.expected);
    }
}

//==============================================================================
TEST (GetSubdivisionLabel, UsesTheCountingTableOrSAndTheOneBasedSlotNumber)
{
    struct Case { int count; int index; std::string expected; };
    // Slot 0 is always "1", even for counts 0 and 5; counts 2, 3 and 4 use counting words, and any
    // other slot gives "S" plus index + 1, so -1 gives S0. INT_MAX gives 2147483648, so the
    // one-based number is not worked out in int.
    const std::vector<Case> cases {
        { 1, 0, "1" }, { 2, 0, "1" }, { 5, 0, "1" }, { 0, 0, "1" },
        { 2, 1, "&" },
        { 3, 1, "trip" }, { 3, 2, "let" },
        { 4, 1, "e" }, { 4, 2, "&" }, { 4, 3, "a" },
        { 1, 1, "S2" }, { 5, 4, "S5" }, { 2, 3, "S4" }, { 3, 3, "S4" }, { 4, 4, "S5" }, { 0, 1, "S2" },
        { 2, -1, "S0" }, { 4, -2, "S-1" },
        { 4, INT_MAX, "S2147483648" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.count) + "/" + std::to_string (c.index));
        EXPECT_EQ (tandrel::getSubdivisionLabel (c.count, c.index), c.expected);
    }
}

TEST (GetBeatSubdivisionLabel, PrefixesTheBeatNumberToEveryLabelButTheFirst)
{
    struct Case { int beatNumber; int count; int index; std::string expected; };
    // The first slot gives the bare beat number and every other slot has the beat number before
    // its label; beat numbers are printed as given, including 0 and -1.
    const std::vector<Case> cases {
        { 3, 4, 0, "3" }, { 3, 4, 1, "3e" }, { 3, 4, 2, "3&" }, { 3, 2, 1, "3&" }, { 3, 3, 1, "3trip" },
        { 3, 1, 1, "3S2" }, { 12, 4, 3, "12a" }, { 0, 2, 0, "0" }, { -1, 2, 1, "-1&" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        EXPECT_EQ (tandrel::getBeatSubdivisionLabel (c.beatNumber, c.count, c.index), c.expected);
    }
}

TEST (FormatPatternSummary, JoinsBeatsWithBarsAndSlotsWithCommas)
{
    struct Case { BeatPattern pattern; std::string expected; };
    // Each beat is "B", its one-based number, a colon and its slot names joined by commas, and
    // beats are joined by " | "; an empty beat ends at its colon, an empty pattern gives an empty
    // string, and sound 5 prints as "unknown".
    const std::vector<Case> cases {
        { tandrel::createDefaultPattern (TimeSignature::fourBeats), "B1:orange | B2:green | B3:green | B4:green" },
        { { { accent, ghost }, { off, soundValue (5) } }, "B1:orange,blue | B2:off,unknown" },
        { { {} }, "B1:" },
        { { { normal }, {} }, "B1:green | B2:" },
        { {}, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        EXPECT_EQ (tandrel::formatPatternSummary (c.pattern), c.expected);
    }
}

} // namespace

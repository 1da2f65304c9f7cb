/*
 * Tests the pattern commands of ClickTrackProcessor and how its stored beat pattern relates to the
 * host's time signature. An EngineHarness gives the processor one stopped block carrying a
 * signature. After that, getEditablePattern returns the stored pattern fitted to that many beats,
 * and only an edit writes the fitted pattern back to storage. The table tests apply each command
 * to a fresh processor holding initialPattern and compare the whole result. storedBeatCount reads
 * the stored length indirectly, by reading under a six-beat signature.
 */
#include "support/FakeHost.h"

#include <gtest/gtest.h>

using namespace tandrel::testing;
using tandrel::BeatPattern;
using S = tandrel::SubdivisionSound;

namespace
{
    // Four beats of two slots each, with the accent first. Every beat has more than one slot, and
    // storedBeatCount relies on that to tell stored beats from one-slot padding.
    const BeatPattern initialPattern { { S::accent, S::ghost }, { S::normal, S::ghost }, { S::normal, S::ghost }, { S::normal, S::ghost } };

    /** Lets the processor see a host signature (or none) through one stopped block. */
    void hostReports (EngineHarness& harness, std::optional<std::pair<int, int>> signature)
    {
        // The transport stays stopped, because seeing the signature does not need playback.
        HostPosition report;
        report.isPlaying = false;
        report.timeSignature = signature;
        harness.playHead.position = report;
        // The processor sees the new position only through a processed block, so one short block
        // of 32 samples follows the change.
        harness.process (32);
    }

    /** The pattern as stored, without the fitting a read applies: seen through a host without a signature
        would fit it to four beats, so read it under a six-beat signature and cut the default padding. */
    size_t storedBeatCount (EngineHarness& harness, std::pair<int, int> signatureAfterwards)
    {
        // Six beats is more than any pattern stored in these tests, so this read shows every
        // stored beat followed by padding.
        hostReports (harness, std::make_pair (6, 4));
        const auto six = harness.processor->getEditablePattern();
        // Puts back the caller's signature so later reads are fitted as before. A read is not an
        // edit, so storage stays as it was.
        hostReports (harness, signatureAfterwards);

        // Padding beats are single default slots; the stored beats of these tests all have two or more slots.
        size_t count = 0;
        // Counts the leading multi-slot beats. For example, three stored beats read under six give
        // slot counts 2,2,2,1,1,1 and a count of 3.
        while (count < six.size() && six[count].size() > 1)
            ++count;
        return count;
    }
} // namespace

TEST (PatternCommands, aFreshProcessorUnderFourFourHoldsTheInitialPattern)
{
    ClickTrackProcessor processor;
    EXPECT_EQ (processor.createInitialEditablePattern(), initialPattern);

    // The initial pattern is set explicitly here. A 4/4 read then returns it unchanged, because
    // four stored beats fit four exactly.
    EngineHarness harness;
    harness.processor->setEditablePattern (harness.processor->createInitialEditablePattern());
    hostReports (harness, std::make_pair (4, 4));
    EXPECT_EQ (harness.processor->getEditablePattern(), initialPattern);
}

TEST (PatternCommands, patternsAreFittedToTheHostsSignatureOnReadAndStoredOnlyByAnEdit)
{
    EngineHarness harness;
    harness.processor->setEditablePattern (initialPattern);

    // Under 3/4 the read is cut to the first three beats, while storage still holds all four, as
    // the next check shows.
    hostReports (harness, std::make_pair (3, 4));
    EXPECT_EQ (harness.processor->getEditablePattern(), BeatPattern (initialPattern.begin(), initialPattern.begin() + 3));
    EXPECT_EQ (storedBeatCount (harness, std::make_pair (3, 4)), 4u);

    // An edit under 3/4 stores three beats: beat 3 is gone for good.
    harness.processor->cyclePatternSlotSound (0, 0);
    EXPECT_EQ (storedBeatCount (harness, std::make_pair (4, 4)), 3u);

    // Under 4/4 the three stored beats are padded with one default beat. Beat 0 shows the edit
    // (accent cycled to ghost), and beat 3 is a single normal slot.
    const auto back = harness.processor->getEditablePattern();
    ASSERT_EQ (back.size(), 4u);
    EXPECT_EQ (back[0], (std::vector<S> { S::ghost, S::ghost }));
    EXPECT_EQ (back[3], (std::vector<S> { S::normal }));
}

TEST (PatternCommands, thePatternFollowsTheHostsBeatsUpToSixteenAndFitsToFourWithoutAUsableMeter)
{
    struct Case { const char* name; std::optional<std::pair<int, int>> signature; size_t beats; };
    // Numerators from 1 to 16 give that many beats whatever the denominator. 20 is capped at
    // sixteen, but 65 falls back to four, like no signature, zero and a negative numerator.
    const Case table[] { { "7/4", std::make_pair (7, 4), 7u },       { "12/8", std::make_pair (12, 8), 12u },
                         { "16/16", std::make_pair (16, 16), 16u },  { "20/8: sixteen to edit", std::make_pair (20, 8), 16u },
                         { "65/4", std::make_pair (65, 4), 4u },     { "none", std::nullopt, 4u },
                         { "0/4", std::make_pair (0, 4), 4u },       { "-3/4", std::make_pair (-3, 4), 4u },
                         { "1/4", std::make_pair (1, 4), 1u },       { "6/8", std::make_pair (6, 8), 6u } };

    for (const auto& c : table)
    {
        SCOPED_TRACE (c.name);
        EngineHarness harness;
        harness.processor->setEditablePattern (initialPattern);
        hostReports (harness, c.signature);
        EXPECT_EQ (harness.processor->getEditablePattern().size(), c.beats);
        // The beats past the stored four are added as default beats.
        if (c.beats > initialPattern.size())
        {
            // The last padding beat is the default single normal slot.
            EXPECT_EQ (harness.processor->getEditablePattern().back(), std::vector<S> { S::normal });
        }
    }
}

TEST (PatternCommands, eachCommandEditsTheFittedPattern)
{
    struct Case
    {
        const char* name;
        std::function<void (ClickTrackProcessor&)> command;
        BeatPattern expected;
    };

    // Five slots, one more than a beat may hold. Replacing a beat with them keeps the first four.
    const std::vector<S> five { S::ghost, S::normal, S::accent, S::off, S::normal };
    BeatPattern fullBeat = initialPattern;
    // A beat already at four slots, the most allowed. Adding a slot to it below leaves the pattern
    // unchanged.
    fullBeat[1] = { S::normal, S::ghost, S::ghost, S::ghost };

    // Cycling goes orange to blue (accent to ghost) and blue to off (ghost to off). These inputs
    // leave the pattern alone: a slot or beat index out of range, an empty replacement, and a
    // negative beat. An out-of-range enum value is stored as given. Reset returns a beat to its
    // content in the initial pattern.
    const Case table[] {
        { "cycle orange to blue", [] (auto& p) { p.cyclePatternSlotSound (0, 0); },
          { { S::ghost, S::ghost }, { S::normal, S::ghost }, { S::normal, S::ghost }, { S::normal, S::ghost } } },
        { "cycle blue to off", [] (auto& p) { p.cyclePatternSlotSound (2, 1); },
          { { S::accent, S::ghost }, { S::normal, S::ghost }, { S::normal, S::off }, { S::normal, S::ghost } } },
        { "cycle out of range", [] (auto& p) { p.cyclePatternSlotSound (2, 5); }, initialPattern },
        { "add a slot", [] (auto& p) { p.addPatternSlotToBeat (3); },
          { { S::accent, S::ghost }, { S::normal, S::ghost }, { S::normal, S::ghost }, { S::normal, S::ghost, S::ghost } } },
        { "remove a slot", [] (auto& p) { p.removePatternSlotFromBeat (1); },
          { { S::accent, S::ghost }, { S::normal }, { S::normal, S::ghost }, { S::normal, S::ghost } } },
        { "replace with five keeps four", [five] (auto& p) { p.replacePatternBeat (1, five); },
          { { S::accent, S::ghost }, { S::ghost, S::normal, S::accent, S::off }, { S::normal, S::ghost }, { S::normal, S::ghost } } },
        { "replace beat 9", [five] (auto& p) { p.replacePatternBeat (9, five); }, initialPattern },
        { "replace with nothing", [] (auto& p) { p.replacePatternBeat (1, {}); }, initialPattern },
        { "replace keeps unknown values", [] (auto& p) { p.replacePatternBeat (2, { static_cast<S> (7) }); },
          { { S::accent, S::ghost }, { S::normal, S::ghost }, { static_cast<S> (7) }, { S::normal, S::ghost } } },
        { "reset beat 0", [] (auto& p) { p.replacePatternBeat (0, { S::off }); p.resetPatternBeat (0); }, initialPattern },
        { "reset beat 2", [] (auto& p) { p.replacePatternBeat (2, { S::off, S::off, S::off }); p.resetPatternBeat (2); }, initialPattern },
        { "reset beat -1", [] (auto& p) { p.resetPatternBeat (-1); }, initialPattern },
    };

    for (const auto& c : table)
    {
        SCOPED_TRACE (c.name);
        // A bare processor has seen no signature, so its reads fit to four beats, the same length
        // as initialPattern.
        ClickTrackProcessor processor;
        processor.setEditablePattern (initialPattern);
        c.command (processor);
        EXPECT_EQ (processor.getEditablePattern(), c.expected);
    }

    ClickTrackProcessor processor;
    processor.setEditablePattern (fullBeat);
    processor.addPatternSlotToBeat (1);
    EXPECT_EQ (processor.getEditablePattern(), fullBeat);
    // Four removals from a four-slot beat leave one slot. Removal stops at a single slot and never
    // empties a beat.
    processor.removePatternSlotFromBeat (1);
    processor.removePatternSlotFromBeat (1);
    processor.removePatternSlotFromBeat (1);
    processor.removePatternSlotFromBeat (1);
    EXPECT_EQ (processor.getEditablePattern()[1], (std::vector<S> { S::normal }));
}

#include "engine/StateTestSupport.h"
#include "support/ClickOracle.h"
#include "support/FakeHost.h"

#include <gtest/gtest.h>

#include <random>

using namespace tandrel::testing;
using tandrel::BeatPattern;
using tandrel::PlaybackGate;
using S = tandrel::SubdivisionSound;

// Songs in meters longer than six beats, and songs that change into and out of them, played through
// the processor by a host that reports each bar's own meter and bar start. Every click is checked
// against a grid built from the meter alone: the bar line carries the accent, every beat of the meter
// sounds, beats the pattern does not hold play a plain beat.

namespace
{
    /** Part of a song: bars of one meter. */
    struct Section
    {
        int numerator;
        int denominator;
        int bars;

        double getBarLength() const { return 4.0 / denominator * numerator; }
    };

    struct SongCase
    {
        const char* name;
        double bpm;
        std::vector<Section> sections;
        BeatPattern pattern;
        int swing = 0;
        int pocketMs = 0;
        bool doubleTime = false;
    };

    /** Sixteen beats, each a different shape: beat b has 1 + b % 4 slots, beat 0 starts with the accent. */
    BeatPattern makeSixteenBeatPattern()
    {
        const std::vector<std::vector<S>> shapes { { S::normal }, { S::normal, S::ghost }, { S::normal, S::off, S::ghost },
                                                   { S::ghost, S::ghost, S::normal, S::ghost } };
        BeatPattern pattern;

        for (size_t beat = 0; beat < 16; ++beat)
            pattern.push_back (shapes[beat % shapes.size()]);

        pattern[0][0] = S::accent;
        return pattern;
    }

    const BeatPattern sixteenBeats = makeSixteenBeatPattern();

    /** The default pattern of a fresh instance's four beats: the others of a longer meter are added plain. */
    const BeatPattern fourTwoSlotBeats { { S::accent, S::ghost }, { S::normal, S::ghost }, { S::normal, S::ghost }, { S::normal, S::ghost } };

    /** What beat b of a bar plays, from the musical rule: the pattern's own beat up to the sixteenth, else one
        slot, the accent on the bar line and a normal click elsewhere. */
    std::vector<S> beatOfBar (const BeatPattern& stored, size_t beat)
    {
        if (beat < stored.size() && beat < 16)
            return stored[beat];

        return { beat == 0 ? S::accent : S::normal };
    }

    /** Restores a state that holds only this pattern, as a host restores a project. */
    void restorePattern (ClickTrackProcessor& processor, const BeatPattern& pattern)
    {
        restoreState (processor, makeStateBlock (makePatternDocument (pattern)));
    }

    /** Where a section starts, in quarter notes from the song's start. */
    double sectionStart (const SongCase& song, size_t index)
    {
        auto start = 0.0;
        for (size_t i = 0; i < index; ++i)
            start += song.sections[i].getBarLength() * song.sections[i].bars;
        return start;
    }

    double songLength (const SongCase& song) { return sectionStart (song, song.sections.size()); }

    /** The host's report at a position: the meter and bar start of the bar it lies in. */
    HostPosition reportAt (const SongCase& song, int64_t sample, double sampleRate)
    {
        const auto ppq = (double) sample / sampleRate * song.bpm / 60.0;
        size_t index = 0;

        while (index + 1 < song.sections.size() && ppq >= sectionStart (song, index + 1))
            ++index;

        const auto& section = song.sections[index];
        const auto start = sectionStart (song, index);
        const auto barsIn = std::floor ((ppq - start) / section.getBarLength());

        HostPosition report;
        report.bpm = song.bpm;
        report.ppq = ppq;
        report.timeInSamples = sample;
        report.timeSignature = std::make_pair (section.numerator, section.denominator);
        report.lastBarStartPpq = start + barsIn * section.getBarLength();
        return report;
    }

    /** Every click the song should play, on the sample its position falls in, from the start up to totalSamples. */
    std::vector<PlacedClick> expectedClicks (const SongCase& song, double sampleRate, int64_t totalSamples)
    {
        std::vector<PlacedClick> expected;

        for (size_t index = 0; index < song.sections.size(); ++index)
        {
            const auto& section = song.sections[index];
            ClickGrid grid;

            for (size_t beat = 0; beat < (size_t) section.numerator; ++beat)
                grid.pattern.push_back (beatOfBar (song.pattern, beat));

            grid.tempo = song.bpm;
            grid.quarterNotesPerBeat = 4.0 / section.denominator;
            grid.anchorPpq = sectionStart (song, index);
            grid.pocketMs = song.pocketMs;
            grid.swing = song.swing;
            grid.doubleTime = song.doubleTime;

            // A section's clicks lie in its own bars; a single-section song may have pocket clicks outside them.
            const auto single = song.sections.size() == 1;
            const auto from = single ? -1.0 : grid.anchorPpq;
            const auto to = single ? songLength (song) + 1.0 : grid.anchorPpq + section.getBarLength() * section.bars;

            for (const auto& click : grid.clicksBetween (from, to))
                if (const auto sample = grid.sampleOf (click.ppq, 0.0, sampleRate); sample >= 0.0 && sample < (double) totalSamples)
                    expected.push_back ({ (int64_t) sample, click.beat, click.slot, click.sound });
        }

        std::sort (expected.begin(), expected.end());
        return expected;
    }

    const std::vector<SongCase>& songs()
    {
        static const std::vector<SongCase> cases {
            { "7/8, swung", 132.0, { { 7, 8, 8 } }, sixteenBeats, 30 },
            { "9/8, early pocket", 100.0, { { 9, 8, 6 } }, sixteenBeats, 0, -25 },
            { "12/8 from the four-beat default pattern", 70.0, { { 12, 8, 4 } }, fourTwoSlotBeats, 20, 15 },
            { "7/4 in double time", 140.0, { { 7, 4, 5 } }, sixteenBeats, 0, 0, true },
            { "11/8, late pocket", 160.0, { { 11, 8, 6 } }, sixteenBeats, 10, 40 },
            { "15/16, full swing", 90.0, { { 15, 16, 6 } }, sixteenBeats, 45 },
            { "16/16, early pocket", 96.0, { { 16, 16, 6 } }, sixteenBeats, 0, -40 },
            { "13/2", 200.0, { { 13, 2, 3 } }, sixteenBeats },
            { "8/1", 240.0, { { 8, 1, 2 } }, fourTwoSlotBeats },
            { "a 20/8 bar: sixteen pattern beats, then plain ones", 150.0, { { 20, 8, 3 } }, sixteenBeats, 25 },
            { "4/4 into 7/8 for two bars and back", 120.0, { { 4, 4, 3 }, { 7, 8, 2 }, { 4, 4, 3 } }, fourTwoSlotBeats, 25 },
            { "12/8, 6/8, 16/16 and 3/4", 108.0, { { 12, 8, 2 }, { 6, 8, 2 }, { 16, 16, 2 }, { 3, 4, 3 } }, sixteenBeats, 15 },
            { "5/4, 13/8, 1/4 and 7/8 in double time", 96.0, { { 5, 4, 2 }, { 13, 8, 2 }, { 1, 4, 4 }, { 7, 8, 2 } }, sixteenBeats,
              0, 0, true },
        };

        return cases;
    }
} // namespace

//==============================================================================
TEST (LongMeters, everyBeatOfEveryMeterSoundsOnItsSampleWithTheAccentOnTheHostsBarLines)
{
    for (const auto& song : songs())
    {
        SCOPED_TRACE (song.name);
        const auto sampleRate = 48000.0;
        EngineHarness harness (sampleRate, 512);
        restorePattern (*harness.processor, song.pattern);
        harness.processor->getSettings().setSwingAmount (song.swing);
        harness.processor->getSettings().setPocketOffsetMs (song.pocketMs);
        harness.processor->getSettings().setDoubleTimeEnabled (song.doubleTime);
        engineClock().counterMs = 1000;

        // Hosts' block sizes, drawn at random; the meter a block reports is the one at its first sample.
        std::mt19937 random (7);
        std::uniform_int_distribution<int> blockSizes (1, 512);
        const auto totalSamples = (int64_t) std::floor (songLength (song) * 60.0 / song.bpm * sampleRate);
        std::vector<PlacedClick> heard;
        int64_t sample = 0;

        while (sample < totalSamples)
        {
            const auto size = (int) std::min<int64_t> (blockSizes (random), totalSamples - sample);
            harness.playHead.position = reportAt (song, sample, sampleRate);
            harness.process (size);
            ASSERT_EQ (harness.lastBlock().gate, PlaybackGate::rendering);

            for (const auto& click : scheduledClicks (*harness.processor, sample))
                heard.push_back (click);

            sample += size;
            engineClock().counterMs = 1000u + (uint32_t) (sample * 1000 / (int64_t) sampleRate);
        }

        std::sort (heard.begin(), heard.end());
        const auto expected = expectedClicks (song, sampleRate, totalSamples);
        ASSERT_GT (expected.size(), 20u);
        EXPECT_EQ (heard, expected);

        // The accents: one per bar line. An early pocket moves the first one before the start and the one
        // after the song's last bar into it.
        size_t barLines = 0;
        for (const auto& section : song.sections)
            barLines += (size_t) section.bars * (song.doubleTime ? 2u : 1u);

        const auto accents = std::count_if (heard.begin(), heard.end(), [] (const PlacedClick& click)
                                            { return click.beat == 0 && click.slot == 0; });
        EXPECT_EQ ((size_t) accents, barLines);
    }
}

TEST (LongMeters, theEditorSeesAndEditsEveryBeatOfTheHostsMeterUpToSixteen)
{
    for (const auto numerator : { 7, 12, 16, 20 })
    {
        SCOPED_TRACE (numerator);
        EngineHarness harness;
        restorePattern (*harness.processor, sixteenBeats);
        harness.playHead.position = HostPosition {};
        harness.playHead.position.timeSignature = std::make_pair (numerator, 8);
        harness.process (256);

        const auto beats = std::min (numerator, 16);
        EXPECT_EQ (harness.processor->getEditablePattern(), BeatPattern (sixteenBeats.begin(), sixteenBeats.begin() + beats));

        // An edit on the last beat the editor shows is kept, and the pattern stored is the one the editor shows.
        harness.processor->cyclePatternSlotSound (beats - 1, 0);
        EXPECT_EQ (harness.processor->getStoredEditablePattern().size(), (size_t) beats);
        EXPECT_NE (harness.processor->getEditablePattern()[(size_t) beats - 1], sixteenBeats[(size_t) beats - 1]);
    }
}

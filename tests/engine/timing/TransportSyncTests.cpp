/*
 * Tests the click engine against a simulated host. An EngineHarness wraps the processor, a
 * HostTimeline plays blocks on it at a given tempo and signature, and scheduledClicks turns the
 * processor's last block into placed clicks. Those are compared with the placements a ClickGrid
 * expects. The tests cover exact scheduling across block boundaries, relocations and loops,
 * callback gaps, a lost tempo or position, double time, the per-block event cap, the transport
 * mirror and its gates, and malformed host reports. Several tests read or move engineClock, which
 * ages the host reports.
 */
#include "support/HostTimeline.h"

#include <gtest/gtest.h>

#include <random>

using namespace tandrel::testing;
using tandrel::BeatPattern;
using tandrel::PlaybackGate;
using tandrel::ResetReason;
using S = tandrel::SubdivisionSound;

namespace
{
    // One slot per beat with the accent on beat one, so 4/4 gives one click per quarter note.
    const BeatPattern fourOneSlotBeats { { S::accent }, { S::normal }, { S::normal }, { S::normal } };

    /** One to four slots per beat with an off slot: every subdivision and the silent slot in one bar. */
    const BeatPattern mixedPattern { { S::accent }, { S::normal, S::ghost }, { S::normal, S::off, S::ghost },
                                     { S::normal, S::ghost, S::ghost, S::ghost } };

    // Swing and pocket are always written. Leaving them out therefore sets both back to zero
    // rather than keeping an earlier feel.
    void usePattern (EngineHarness& harness, const BeatPattern& pattern, int swing = 0, int pocketMs = 0)
    {
        harness.processor->setEditablePattern (pattern);
        harness.processor->getSettings().setSwingAmount (swing);
        harness.processor->getSettings().setPocketOffsetMs (pocketMs);
    }

    /** Plays a block on the timeline and checks its events against the grid. */
    void playAndCheck (HostTimeline& host, int numSamples, const ClickGrid& grid)
    {
        // The start is read before playing, because play moves the timeline on, and the expected
        // block is worked out from this start and the block's length. A failed ASSERT here returns
        // from this helper only, so the calling loop goes on playing.
        const auto startPpq = host.ppq();
        host.play (numSamples);
        SCOPED_TRACE ("block at ppq " + std::to_string (startPpq) + ", " + std::to_string (numSamples) + " samples");
        ASSERT_EQ (host.harness.lastBlock().gate, PlaybackGate::rendering);
        EXPECT_EQ (scheduledClicks (*host.harness.processor), grid.expectedBlock (startPpq, numSamples, host.harness.sampleRate));
    }
} // namespace

//==============================================================================
TEST (ClickScheduling, aBlockAtTheBarStartSchedulesTheFirstBeatOnItsFirstSample)
{
    EngineHarness harness;
    usePattern (harness, fourOneSlotBeats);
    HostTimeline host (harness, 120.0);

    // At 120 BPM a beat is 24000 samples, so a 512-sample block from ppq 0 holds only the
    // downbeat, on its first sample.
    host.play (512);
    ASSERT_EQ (harness.processor->getNumLastBlockEvents(), 1);
    EXPECT_EQ (scheduledClicks (*harness.processor), (std::vector<PlacedClick> { { 0, 0, 0, S::accent } }));

    // A long block from ppq 0.75: beat 1 lies a quarter note later, (1.0 - 0.75) * 0.5 s * 48000 = 6000.
    host.relocate (0.75);
    // 12000 samples are a quarter second, half a beat. The block spans ppq 0.75 to 1.25 and holds
    // beat 1 alone.
    host.play (12000);
    EXPECT_EQ (scheduledClicks (*harness.processor), (std::vector<PlacedClick> { { 6000, 1, 0, S::normal } }));
}

TEST (ClickScheduling, aNegativePocketPlaysTheBarLineClickBeforeTheBarLine)
{
    EngineHarness harness;
    usePattern (harness, fourOneSlotBeats, 0, -20);
    HostTimeline host (harness, 120.0);

    // -20 ms at 120 BPM is 0.04 quarter notes: the click of ppq 4.0 sounds at 3.96, i.e. sample 95040, in the
    // block of samples 95000 to 95500; the first bar's own downbeat (at -0.04) lies before playback started.
    std::vector<PlacedClick> downbeats;

    // This plays 2.5 s in blocks of 500. Since 95040 / 500 = 190.08, the bar-two downbeat falls in
    // the block that starts at 95000, and no other downbeat lies in range.
    while (host.sample < 120000)
    {
        const auto first = host.sample;
        host.play (500);

        for (const auto& click : scheduledClicks (*harness.processor, first))
        {
            if (click.beat == 0)
            {
                downbeats.push_back (click);
                EXPECT_EQ (first, 95000);
            }
        }
    }

    EXPECT_EQ (downbeats, (std::vector<PlacedClick> { { 95040, 0, 0, S::accent } }));

    const auto grid = host.grid (fourOneSlotBeats);
    // The grid agrees: ppq 3.96 at 120 BPM is 3.96 * 0.5 s * 48000 = 95040.
    EXPECT_EQ (grid.sampleOf (4.0 - 0.04, 0.0, 48000.0), 95040.0);
}

//==============================================================================
struct LongRunCase
{
    // Tempo in BPM, time signature, swing amount, pocket in milliseconds and sample rate for one
    // long run.
    double bpm;
    int numerator;
    int denominator;
    int swing;
    int pocketMs;
    double sampleRate;
};

class LongRuns : public ::testing::TestWithParam<LongRunCase> {};

TEST_P (LongRuns, everyClickSoundsExactlyOnceOnItsSampleWhateverTheBlockSizes)
{
    const auto c = GetParam();
    // The harness is prepared for blocks of up to 4096 samples, the largest size the random draw
    // below can give.
    EngineHarness harness (c.sampleRate, 4096);
    usePattern (harness, mixedPattern, c.swing, c.pocketMs);
    // Every role plays a one-frame impulse: each audible click is one onset in the output.
    harness.useImpulseForEveryRole (c.sampleRate);
    HostTimeline host (harness, c.bpm, c.numerator, c.denominator);

    // A fixed seed per tempo keeps each run's block sizes the same from run to run, so a failure
    // repeats.
    std::mt19937 random (1234u + (unsigned) c.bpm);
    std::uniform_int_distribution<int> blockSizes (1, 4096);
    // 40 seconds of audio, cut into random blocks of 1 to 4096 samples.
    const auto totalSamples = (int64_t) (40.0 * c.sampleRate);
    std::vector<PlacedClick> scheduled;
    std::vector<int64_t> onsets;
    // Starts above the 100-sample quiet threshold so that a click on sample 0 still counts as an
    // onset.
    int64_t quietSamples = 1000;

    while (host.sample < totalSamples)
    {
        const auto first = host.sample;
        // The last block is trimmed so the run ends exactly at totalSamples, the same range the
        // expected clicks are filtered to.
        const auto size = (int) std::min<int64_t> (blockSizes (random), totalSamples - host.sample);
        host.play (size);
        ASSERT_EQ (harness.lastBlock().gate, PlaybackGate::rendering);
        // Only the very first block may report a reset. Random block sizes on a continuous
        // timeline must never look like a jump.
        ASSERT_EQ (harness.lastBlock().reason, first == 0 ? ResetReason::playbackStart : ResetReason::none);

        for (const auto& click : scheduledClicks (*harness.processor, first))
            scheduled.push_back (click);

        // An onset is the first loud sample after a quiet stretch (the hi-cut rings for a few samples).
        for (int s = 0; s < size; ++s)
        {
            // Samples at or below 0.002 in magnitude count as quiet. A loud sample starts an onset
            // only after more than 100 quiet ones, so the few ringing samples after an impulse are
            // not counted again.
            if (std::abs (harness.buffer.getSample (0, s)) <= 0.002f)
            {
                ++quietSamples;
                continue;
            }

            if (quietSamples > 100)
                onsets.push_back (first + s);

            quietSamples = 0;
        }
    }

    const auto grid = host.grid (mixedPattern);
    std::vector<PlacedClick> expected;
    std::vector<int64_t> expectedOnsets;

    // One quarter note of margin on each side keeps clicks that the pocket moves in from just
    // outside the played range. The sample filter below then keeps only those landing inside it.
    // At 300 BPM a 100 ms pocket is half a quarter note, which fits within the margin.
    for (const auto& click : grid.clicksBetween (-1.0, host.ppq() + 1.0))
    {
        if (const auto sample = grid.sampleOf (click.ppq, 0.0, c.sampleRate); sample >= 0.0 && sample < (double) totalSamples)
        {
            expected.push_back ({ (int64_t) sample, click.beat, click.slot, click.sound });

            // Off slots are scheduled as events like any other slot. They therefore belong among
            // the expected clicks but not among the expected onsets.
            if (click.sound != S::off)
                expectedOnsets.push_back ((int64_t) sample);
        }
    }

    // Both lists are sorted so the comparison ignores the order in which the blocks and the grid
    // produced them.
    std::sort (expected.begin(), expected.end());
    std::sort (scheduled.begin(), scheduled.end());
    std::sort (expectedOnsets.begin(), expectedOnsets.end());
    // Keeps an empty or near-empty expectation from passing without testing anything.
    ASSERT_GT (expected.size(), 20u);
    EXPECT_EQ (scheduled, expected);
    EXPECT_EQ (onsets, expectedOnsets);
}

TEST (ClickScheduling, clicksFallingExactlyOnBlockBoundariesSoundOnceOnTheFirstSampleOfTheLaterBlock)
{
    // At 90 and 150 BPM the host's positions (sample / 48000 * bpm / 60) are not exact binary fractions, so
    // the end of one block and the start of the next differ by rounding; every sixteenth lands on a boundary.
    for (const auto bpm : { 90.0, 150.0 })
    {
        SCOPED_TRACE (bpm);
        EngineHarness harness;
        const BeatPattern sixteenths (4, std::vector<S> { S::accent, S::normal, S::ghost, S::normal });
        usePattern (harness, sixteenths);
        HostTimeline host (harness, bpm);
        // A sixteenth lasts 60 / bpm / 4 seconds: 1/6 s = 8000 samples at 90 BPM and 0.1 s = 4800
        // at 150. Both are multiples of the 400-sample block, so every click sits on a block's
        // first sample.
        const auto samplesPerSlot = bpm == 90.0 ? 8000 : 4800;
        std::vector<PlacedClick> heard;

        while (host.sample < 200 * samplesPerSlot)
        {
            const auto first = host.sample;
            host.play (400);
            for (const auto& click : scheduledClicks (*harness.processor, first))
                heard.push_back (click);
        }

        // There must be exactly 200 clicks. A boundary click taken by both blocks, or by neither,
        // would change the count.
        ASSERT_EQ (heard.size(), 200u);
        for (size_t i = 0; i < heard.size(); ++i)
            ASSERT_EQ (heard[i], (PlacedClick { (int64_t) i * samplesPerSlot, (int) (i / 4) % 4, (int) i % 4, sixteenths[0][i % 4] }));
    }
}

TEST (ClickScheduling, aPocketLongerThanABarStillPlacesEveryClick)
{
    // 1/8 at 300 BPM in double time: a bar lasts 50 ms, so a 100 ms pocket moves clicks two bars away.
    for (const auto pocketMs : { -100, 100 })
    {
        SCOPED_TRACE (pocketMs);
        EngineHarness harness;
        const BeatPattern oneBeat { { S::accent, S::ghost, S::normal } };
        usePattern (harness, oneBeat, 0, pocketMs);
        harness.processor->getSettings().setDoubleTimeEnabled (true);
        HostTimeline host (harness, 300.0, 1, 8);
        // Playback and the bar grid both start at ppq 10.
        host.relocate (10.0);
        host.barOrigin = 10.0;

        auto grid = host.grid (oneBeat);
        // The grid is told of double time directly, to match the setting made on the processor
        // above.
        grid.doubleTime = true;

        for (int i = 0; i < 400; ++i)
            playAndCheck (host, 97 + (i * 31) % 300, grid);
    }
}

TEST (ClickScheduling, editsWhilePlayingTakeEffectAtTheNextBlock)
{
    EngineHarness harness;
    usePattern (harness, mixedPattern);
    HostTimeline host (harness, 97.3);

    struct Step { const char* name; std::function<void()> edit; };
    BeatPattern edited = mixedPattern;
    edited[1][1] = S::off;   // blue cycles to off

    // The steps run in order on one harness and one timeline, so each edit adds to those before
    // it. The tempo step relocates to the current ppq first, so the timeline carries on from where
    // it stood, at the new tempo.
    const Step steps[] {
        { "swing 45", [&] { harness.processor->getSettings().setSwingAmount (45); } },
        { "pocket -100", [&] { harness.processor->getSettings().setPocketOffsetMs (-100); } },
        { "a slot cycled", [&] { harness.processor->cyclePatternSlotSound (1, 1); } },
        { "pocket +100", [&] { harness.processor->getSettings().setPocketOffsetMs (100); } },
        { "tempo 140", [&] { host.relocate (host.ppq()); host.bpm = 140.0; } },
        { "swing 0", [&] { harness.processor->getSettings().setSwingAmount (0); } },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        step.edit();
        // The names are compared as pointers, which match because step is an element of steps
        // itself. Only the first two steps come before the slot is cycled, so only they expect the
        // unedited pattern.
        const auto grid = host.grid (step.name == steps[0].name || step.name == steps[1].name ? mixedPattern : edited);

        for (int i = 0; i < 150; ++i)
            playAndCheck (host, 300 + (i * 37) % 700, grid);
    }
}

// Twelve runs: tempos from 30 to 300 BPM under 4/4, 3/4 and 6/8, with and without swing, with
// pockets of up to 100 ms either way, and two of them at 44100 Hz.
INSTANTIATE_TEST_SUITE_P (TempoSignatureAndFeel, LongRuns, ::testing::Values (
    LongRunCase { 30.0, 4, 4, 0, 0, 48000.0 },
    LongRunCase { 97.3, 4, 4, 20, 13, 48000.0 },
    LongRunCase { 120.0, 4, 4, 0, 0, 48000.0 },
    LongRunCase { 300.0, 4, 4, 0, 0, 48000.0 },
    LongRunCase { 30.0, 3, 4, 45, -100, 44100.0 },
    LongRunCase { 97.3, 3, 4, 0, 0, 48000.0 },
    LongRunCase { 120.0, 3, 4, 45, 100, 48000.0 },
    LongRunCase { 300.0, 3, 4, 10, -100, 48000.0 },
    LongRunCase { 30.0, 6, 8, 0, 0, 48000.0 },
    LongRunCase { 97.3, 6, 8, 45, -57, 44100.0 },
    LongRunCase { 120.0, 6, 8, 0, 0, 48000.0 },
    LongRunCase { 300.0, 6, 8, 45, 100, 48000.0 }));

//==============================================================================
TEST (ClickScheduling, nothingIsScheduledOrHeardWhileTheHostIsStopped)
{
    EngineHarness harness;
    harness.useImpulseForEveryRole (48000.0);
    usePattern (harness, fourOneSlotBeats);
    HostTimeline host (harness, 120.0);

    for (int i = 0; i < 100; ++i)
    {
        // The report is the position of a running timeline with only the playing flag cleared, so
        // the stop alone must keep every block silent.
        auto report = host.position();
        report.isPlaying = false;
        host.play (997, report);
        ASSERT_EQ (harness.lastBlock().gate, PlaybackGate::stopped);
        ASSERT_EQ (harness.processor->getNumLastBlockEvents(), 0);
        // Zero magnitude over the whole buffer means not even the one-frame impulses leak out.
        ASSERT_EQ (harness.buffer.getMagnitude (0, harness.buffer.getNumSamples()), 0.0f);
    }

    // A snapshot value of 0 stands for no slot triggered.
    EXPECT_EQ (harness.processor->readEngineSnapshot().lastTriggeredSlot, 0u);
}

TEST (ClickScheduling, aHostLoopResetsBackwardsStopsRingingClicksAndReanchorsTheGrid)
{
    EngineHarness harness;
    usePattern (harness, mixedPattern);
    // A one-second click keeps ringing across the loop point unless the loop cuts it.
    const auto longClick = makeSample (48000, 48000.0, 0.5f);
    harness.processor->setCustomSample (ClickTrackProcessor::SoundRole::normal, longClick);
    harness.processor->getSettings().setUseCustomSample (1, true);
    HostTimeline host (harness, 120.0);
    auto grid = host.grid (mixedPattern);

    // Four 4/4 bars end at ppq 16. The small tolerance absorbs rounding in the ppq that the
    // timeline accumulates block by block.
    while (host.ppq() < 16.0 - 1.0e-9)
        playAndCheck (host, 1000, grid);

    // The last normal clicks must still be ringing when the loop jumps back, or the cut checked
    // below would prove nothing.
    ASSERT_GT (harness.lastBlock().stats.activeVoices, 0);

    // Jumping from ppq 16 back to 0 must report a backward discontinuity and schedule the first
    // block from the bar start again.
    host.relocate (0.0);
    host.play (1000);
    EXPECT_EQ (harness.lastBlock().reason, ResetReason::backwardDiscontinuity);
    EXPECT_EQ (scheduledClicks (*harness.processor), grid.expectedBlock (0.0, 1000, 48000.0));

    // Only the new downbeat's accent (a bundled sound) rings: the long normal click was cut at the loop.
    EXPECT_EQ (harness.lastBlock().stats.activeVoices, 1);

    for (int i = 0; i < 200; ++i)
        playAndCheck (host, 1000, grid);
}

TEST (ClickScheduling, aRelocationForwardReanchorsOnTheHostsBarGrid)
{
    EngineHarness harness;
    usePattern (harness, mixedPattern, 30, 0);
    HostTimeline host (harness, 97.3);
    const auto grid = host.grid (mixedPattern);

    for (int i = 0; i < 50; ++i)
        playAndCheck (host, 777, grid);

    // The timeline jumps from about ppq 1.3 (38850 samples at 97.3 BPM) to 37.5. The new reference
    // bar start is the 4/4 bar line below it, 9 * 4 = 36.
    host.relocate (37.5);
    host.play (777);
    EXPECT_EQ (harness.lastBlock().reason, ResetReason::forwardDiscontinuity);
    EXPECT_EQ (harness.processor->getReferenceBarStartPpq (harness.processor->getHostTransportState()), 36.0);

    // The clicks after the jump must keep matching the grid anchored at ppq 0, on which 36 lies.
    for (int i = 0; i < 300; ++i)
        playAndCheck (host, 777, grid);
}

TEST (ClickScheduling, theGridFollowsTheHostsLastBarStartOnlyWhenThePositionLiesInThatBar)
{
    EngineHarness harness;
    usePattern (harness, fourOneSlotBeats);

    struct Case { double lastBarStart; double ppq; double reference; };
    // The reported bar start is used only when the position lies within one four-quarter-note bar
    // from it. So 3.0 covers 5.0, and 5.0 covers itself. A start after the position (10.0) or more
    // than a bar before it (1.0) is ignored, and the bar line below, 4.0, is used instead. -2.0
    // covers -1.5 below zero too.
    const Case table[] { { 3.0, 5.0, 3.0 }, { 10.0, 5.0, 4.0 }, { 5.0, 5.0, 5.0 }, { 1.0, 5.0, 4.0 }, { -2.0, -1.5, -2.0 } };

    for (const auto& c : table)
    {
        SCOPED_TRACE (c.lastBarStart);
        ClickTrackProcessor::HostTransportState state;
        state.hasTimeSignature = true;
        state.ppqPosition = c.ppq;
        state.hasLastBarStart = true;
        state.lastBarStartPpq = c.lastBarStart;
        EXPECT_EQ (harness.processor->getReferenceBarStartPpq (state), c.reference);
    }

    // Played: a host at ppq 5.0 reporting its bar started at 3.0 hears the downbeat again at 7.0.
    HostTimeline host (harness, 120.0);
    host.relocate (5.0);
    // The timeline and the grid are both anchored at 3.0, so downbeats come at 3, 7, 11 and
    // onwards.
    host.barOrigin = 3.0;
    auto grid = host.grid (fourOneSlotBeats);
    grid.anchorPpq = 3.0;

    for (int i = 0; i < 100; ++i)
        playAndCheck (host, 512, grid);
}

TEST (ClickScheduling, aTimeSignatureChangeReanchorsWithoutCuttingRingingClicks)
{
    EngineHarness harness;
    usePattern (harness, mixedPattern);
    // The sample is three seconds long, so accents are still ringing when the signature changes.
    const auto longClick = makeSample (3 * 48000, 48000.0, 0.5f);
    harness.processor->setCustomSample (ClickTrackProcessor::SoundRole::accent, longClick);
    harness.processor->getSettings().setUseCustomSample (0, true);
    // Only the three-second accents ring, so the voice count shows whether any was cut.
    harness.processor->getSettings().getMuteParameter (1)->setValueNotifyingHost (1.0f);
    harness.processor->getSettings().getMuteParameter (2)->setValueNotifyingHost (1.0f);
    HostTimeline host (harness, 120.0);
    const auto fourFour = host.grid (mixedPattern);

    // 4 bars of 4/4 end at ppq 16: 384000 samples, 375 blocks of 1024.
    for (int i = 0; i < 375; ++i)
        playAndCheck (host, 1024, fourFour);

    const auto voicesBefore = harness.lastBlock().stats.activeVoices;
    ASSERT_GT (voicesBefore, 0);

    // The signature turns to 3/4 at the bar line the timeline has reached, without any jump in
    // position.
    host.numerator = 3;
    host.relocate (16.0);
    host.barOrigin = 16.0;
    const auto threeFour = host.grid (mixedPattern);
    // The grid already has three beats, while the processor's pattern keeps four until it plays a
    // block under 3/4.
    ASSERT_EQ (threeFour.pattern.size(), 3u);
    ASSERT_EQ (harness.processor->getEditablePattern().size(), 4u);

    host.play (1024);
    // A continuous position under a new signature is not a reset, so ringing voices are left
    // alone.
    EXPECT_EQ (harness.lastBlock().reason, ResetReason::none);
    EXPECT_EQ (scheduledClicks (*harness.processor), threeFour.expectedBlock (16.0, 1024, 48000.0));
    // The accent of bar 5 starts a new voice; the one that rang before still rings.
    EXPECT_EQ (harness.lastBlock().stats.voicesStarted, 1);
    EXPECT_EQ (harness.lastBlock().stats.activeVoices, voicesBefore + 1);
    EXPECT_EQ (harness.processor->getEditablePattern().size(), 3u);

    for (int i = 0; i < 300; ++i)
        playAndCheck (host, 1024, threeFour);
}

TEST (ClickScheduling, aSixEightBarIsThreeQuarterNotesOfSixEighthNoteBeats)
{
    EngineHarness harness;
    usePattern (harness, fourOneSlotBeats);
    // The four-beat pattern is fitted to six beats. The added beats play normal clicks, as the
    // sound check below expects.
    HostTimeline host (harness, 120.0, 6, 8);

    // Eighth notes at 120 BPM are 12000 samples apart; the bar (and its orange) repeats every 72000.
    std::vector<PlacedClick> heard;

    // Two 6/8 bars of 72000 samples each, played in blocks of 1000.
    while (host.sample < 144000)
    {
        const auto first = host.sample;
        host.play (1000);
        for (const auto& click : scheduledClicks (*harness.processor, first))
            heard.push_back (click);
    }

    ASSERT_EQ (heard.size(), 12u);

    for (size_t i = 0; i < heard.size(); ++i)
    {
        EXPECT_EQ (heard[i].sample, (int64_t) i * 12000);
        EXPECT_EQ (heard[i].beat, (int) i % 6);
        EXPECT_EQ (heard[i].sound, i % 6 == 0 ? S::accent : S::normal);
    }
}

//==============================================================================
TEST (ClickScheduling, aTempoDropOutIsBridgedForTwoSecondsThenGated)
{
    struct Case { const char* name; double dropOutSeconds; };
    const Case table[] { { "1.5 s", 1.5 }, { "2.5 s", 2.5 } };

    for (const auto& c : table)
    {
        SCOPED_TRACE (c.name);
        EngineHarness harness;
        usePattern (harness, mixedPattern);
        HostTimeline host (harness, 97.3);
        const auto grid = host.grid (mixedPattern);

        for (int i = 0; i < 100; ++i)
            playAndCheck (host, 480, grid);

        // The host keeps its position but stops reporting a tempo; blocks of 10 ms.
        const auto lastTempoMs = engineClock().counterMs - 10;
        // That is 150 blocks for 1.5 s and 250 for 2.5 s.
        const auto blocksWithoutTempo = (int) std::lround (c.dropOutSeconds * 100.0);

        for (int i = 0; i < blocksWithoutTempo; ++i)
        {
            const auto startPpq = host.ppq();
            auto report = host.position();
            report.bpm.reset();
            // Worked out before playing: a block is still bridged while at most 2000 ms have
            // passed since the last reported tempo, and it is gated once more have passed.
            const auto held = engineClock().counterMs - lastTempoMs <= 2000;
            host.play (480, report);

            if (held)
            {
                ASSERT_EQ (harness.lastBlock().gate, PlaybackGate::rendering) << i;
                // Bridged blocks click on the unchanged grid, since the held tempo is the one the
                // host stopped reporting.
                ASSERT_EQ (scheduledClicks (*harness.processor), grid.expectedBlock (startPpq, 480, 48000.0)) << i;
            }
            else
            {
                ASSERT_EQ (harness.lastBlock().gate, PlaybackGate::missingTempo) << i;
                ASSERT_EQ (harness.processor->getNumLastBlockEvents(), 0);
                // Once the block is gated, the transport mirror no longer claims a tempo.
                ASSERT_FALSE (harness.processor->getHostTransportState().hasTempo);
            }
        }

        const auto gatedBlocks = std::count_if (harness.blocks.begin(), harness.blocks.end(),
                                                [] (const RecordedBlock& b) { return b.gate == PlaybackGate::missingTempo; });
        // Only the 2.5 s drop-out reaches the gate.
        EXPECT_EQ (gatedBlocks > 0, c.dropOutSeconds > 2.0);

        // The tempo comes back: clicking resumes on the same grid.
        for (int i = 0; i < 100; ++i)
            playAndCheck (host, 480, grid);
    }
}

TEST (ClickScheduling, aMissingPositionIsExtrapolatedFromTheSampleCountForTwoSeconds)
{
    EngineHarness harness;
    usePattern (harness, mixedPattern, 20, -30);
    HostTimeline host (harness, 120.0);
    const auto grid = host.grid (mixedPattern);

    for (int i = 0; i < 20; ++i)
        playAndCheck (host, 1200, grid);

    // 1.9 s of blocks without ppq keep clicking where the host would have been; past 2 s they are gated.
    for (int i = 0; i < 100; ++i)
    {
        const auto startPpq = host.ppq();
        auto report = host.position();
        report.ppq.reset();
        // The seconds run from the end of the last block that had a position to the end of this
        // one. The first block gives 1200 / 48000 = 0.025 s, and block 79 gives exactly 96000 /
        // 48000 = 2.0 s, the last one still extrapolated. The remaining 20 blocks are gated.
        const auto seconds = (double) (host.sample - 20 * 1200 + 1200) / 48000.0;
        host.play (1200, report);

        if (seconds <= 2.0)
        {
            ASSERT_EQ (harness.lastBlock().gate, PlaybackGate::rendering) << i;
            // The capture records that the position was worked out from the sample count rather
            // than reported.
            ASSERT_TRUE (harness.lastBlock().capture.ppqExtrapolated);
            ASSERT_EQ (scheduledClicks (*harness.processor), grid.expectedBlock (startPpq, 1200, 48000.0)) << i;
        }
        else
        {
            ASSERT_EQ (harness.lastBlock().gate, PlaybackGate::missingPpq) << i;
        }
    }
}

TEST (ClickScheduling, aLateCallbackResetsTheGridAndKeepsClickingOnIt)
{
    EngineHarness harness;
    usePattern (harness, mixedPattern);
    HostTimeline host (harness, 120.0);
    const auto grid = host.grid (mixedPattern);

    for (int i = 0; i < 30; ++i)
        playAndCheck (host, 512, grid);

    // A 1500 ms pause between callbacks counts as a gap and resets, yet the clicks after it still
    // match the same grid.
    host.stall (1500);
    playAndCheck (host, 512, grid);
    EXPECT_EQ (harness.lastBlock().reason, ResetReason::callbackGap);

    // A 900 ms pause is below the gap threshold, so there is no reset.
    host.stall (900);
    playAndCheck (host, 512, grid);
    EXPECT_EQ (harness.lastBlock().reason, ResetReason::none);

    // A stopped host's late block reports the gap too.
    auto stopped = host.position();
    stopped.isPlaying = false;
    // Even a stopped host's block records the gap, while its gate stays stopped.
    host.stall (2000);
    host.play (512, stopped);
    EXPECT_EQ (harness.lastBlock().gate, PlaybackGate::stopped);
    EXPECT_EQ (harness.lastBlock().reason, ResetReason::callbackGap);
}

TEST (ClickScheduling, resetReasonsFollowTheHostsMoves)
{
    using tandrel::scheduling::decideResetReason;

    // Each row gives the gap flag, whether the engine was playing, whether an expected position
    // exists, and the reported ppq.
    struct Case { const char* name; bool gap; bool wasPlaying; bool expectedValid; double ppq; ResetReason reason; };
    // Expected next position 10.0, a block of 0.25 quarter notes: jumps beyond 0.5 either way reset.
    const Case table[] {
        { "continuous", false, true, true, 10.0, ResetReason::none },
        { "within tolerance early", false, true, true, 9.5, ResetReason::none },
        { "within tolerance late", false, true, true, 10.5, ResetReason::none },
        { "loop back", false, true, true, 9.49, ResetReason::backwardDiscontinuity },
        { "jump ahead", false, true, true, 10.51, ResetReason::forwardDiscontinuity },
        { "start", false, false, true, 10.0, ResetReason::playbackStart },
        { "gap wins", true, false, true, 50.0, ResetReason::callbackGap },
        { "no expectation", false, true, false, 99.0, ResetReason::none },
    };

    for (const auto& c : table)
    {
        SCOPED_TRACE (c.name);
        // The expected position is 10.0 and the block length 0.25. A gap wins even when playback
        // was just starting, and without a valid expectation no position gives a reset.
        EXPECT_EQ (decideResetReason (c.gap, c.wasPlaying, c.expectedValid, c.ppq, 10.0, 0.25), c.reason);
    }
}

//==============================================================================
TEST (DoubleTime, switchesAtThePocketShiftedBarLineAfterTheRequest)
{
    for (const auto pocketMs : { 0, -100, 40 })
    {
        SCOPED_TRACE (pocketMs);
        EngineHarness harness;
        usePattern (harness, fourOneSlotBeats, 0, pocketMs);
        HostTimeline host (harness, 120.0);
        auto single = host.grid (fourOneSlotBeats);
        auto doubled = single;
        doubled.doubleTime = true;
        // This is the bar line at ppq 8 moved by the pocket. At 120 BPM one second is two quarter
        // notes, so -100 ms gives 7.8 and 40 ms gives 8.08.
        const auto switchPpq = 8.0 + pocketMs / 1000.0 * 2.0;

        // The request comes after ppq 5.5, so the next bar line, 8, is where the switch falls.
        while (host.ppq() < 5.5)
            host.play (333);

        harness.processor->getSettings().setDoubleTimeEnabled (true);
        std::vector<PlacedClick> heard;
        const auto fromSample = host.sample;

        while (host.ppq() < 12.0)
        {
            const auto first = host.sample;
            host.play (333);
            for (const auto& click : scheduledClicks (*harness.processor, first))
                heard.push_back (click);
        }

        std::vector<PlacedClick> expected;
        const auto toSample = (double) host.sample;

        // The expected clicks are the single-time ones heard from the request until the switch,
        // then the double-time ones up to the last sample played.
        for (const auto& click : single.clicksBetween (0.0, switchPpq))
            if (const auto s = single.sampleOf (click.ppq, 0.0, 48000.0); s >= (double) fromSample)
                expected.push_back ({ (int64_t) s, click.beat, click.slot, click.sound });
        for (const auto& click : doubled.clicksBetween (switchPpq, 20.0))
            if (const auto s = doubled.sampleOf (click.ppq, 0.0, 48000.0); s < toSample)
                expected.push_back ({ (int64_t) s, click.beat, click.slot, click.sound });

        std::sort (heard.begin(), heard.end());
        std::sort (expected.begin(), expected.end());
        EXPECT_EQ (heard, expected);
        EXPECT_TRUE (harness.processor->readEngineSnapshot().doubleTimeActive);

        // Requested just after ppq 5.5: the clicks of beats 6 and 7 single, then eight clicks per 4/4 bar with the orange every half bar.
        const auto inBars3And4 = std::count_if (heard.begin(), heard.end(), [&] (const PlacedClick& click)
                                                { return click.sample >= single.sampleOf (switchPpq, 0.0, 48000.0)
                                                      && click.sample < single.sampleOf (switchPpq + 4.0, 0.0, 48000.0); });
        // Double time puts the four-beat pattern twice into each 4/4 bar, which gives eight clicks
        // in the four quarter notes after the switch.
        EXPECT_EQ (inBars3And4, 8);
        const auto beforeSwitch = std::count_if (heard.begin(), heard.end(), [&] (const PlacedClick& click)
                                                 { return click.sample < single.sampleOf (switchPpq, 0.0, 48000.0); });
        EXPECT_EQ (beforeSwitch, 2);
    }
}

TEST (DoubleTime, switchingBackBeforeTheBarLineCancelsIt)
{
    EngineHarness harness;
    usePattern (harness, fourOneSlotBeats);
    HostTimeline host (harness, 120.0);
    const auto single = host.grid (fourOneSlotBeats);

    while (host.ppq() < 5.0)
        playAndCheck (host, 500, single);

    // The request comes at ppq 5, before the bar line at 8, so the next block still plays single
    // time and double time is not yet active.
    harness.processor->getSettings().setDoubleTimeEnabled (true);
    playAndCheck (host, 500, single);
    EXPECT_FALSE (harness.processor->readEngineSnapshot().doubleTimeActive);

    // Withdrawn before the bar line is reached, the switch never happens, and single time plays
    // through ppq 20.
    harness.processor->getSettings().setDoubleTimeEnabled (false);

    while (host.ppq() < 20.0)
        playAndCheck (host, 500, single);

    EXPECT_FALSE (harness.processor->readEngineSnapshot().doubleTimeActive);
}

TEST (DoubleTime, requestedWhileStoppedItPlaysFromTheFirstBar)
{
    EngineHarness harness;
    usePattern (harness, fourOneSlotBeats);
    HostTimeline host (harness, 120.0);
    harness.processor->getSettings().setDoubleTimeEnabled (true);

    auto report = host.position();
    report.isPlaying = false;
    // A stopped block takes the request at once, as there is no bar line to wait for.
    host.play (256, report);
    EXPECT_TRUE (harness.processor->readEngineSnapshot().doubleTimeActive);

    auto doubled = host.grid (fourOneSlotBeats);
    // The timeline's grid follows the processor's active double time, so it comes out doubled
    // without being set.
    ASSERT_TRUE (doubled.doubleTime);

    for (int i = 0; i < 200; ++i)
        playAndCheck (host, 256, doubled);
}

//==============================================================================
TEST (ClickScheduling, atMostThirtyTwoEventsArePlannedInABlock)
{
    EngineHarness harness (48000.0, 4 * 48000);
    const BeatPattern dense (4, std::vector<S> (4, S::ghost));
    usePattern (harness, dense);
    HostTimeline host (harness, 300.0);

    // Four seconds at 300 BPM hold 20 beats of 4 slots: 80 slots, of which the first 32 are planned.
    host.play (4 * 48000);
    EXPECT_EQ (harness.processor->getNumLastBlockEvents(), 32);

    const auto& events = harness.processor->getLastBlockEvents();
    // The planned events must come in sample order.
    for (int i = 1; i < 32; ++i)
        EXPECT_LE (events[(size_t) i - 1].sampleOffset, events[(size_t) i].sampleOffset);
}

TEST (ClickScheduling, theLastTriggeredSlotNamesTheLastEventOfTheBlock)
{
    EngineHarness harness;
    usePattern (harness, mixedPattern);
    HostTimeline host (harness, 120.0);

    // The block covering beat 2 slot 1 (an off slot at ppq 2 + 1/3) and not slot 2.
    host.relocate (2.3);
    host.play (1000);
    const auto& events = harness.processor->getLastBlockEvents();
    // At 120 BPM the block spans ppq 2.3 to about 2.34, which holds only beat 2's slot 1 at 2 +
    // 1/3. An off slot is still an event, though not an audible one.
    ASSERT_EQ (harness.processor->getNumLastBlockEvents(), 1);
    EXPECT_EQ (events[0].sound, S::off);
    EXPECT_FALSE (events[0].audible);
    // The packed value is 1 plus the beat times 128 plus the slot times 16, plus smaller fields.
    // The value 0 is kept for no event.
    EXPECT_EQ (harness.processor->readEngineSnapshot().lastTriggeredSlot, 1u + 2u * 128u + 1u * 16u + 0u * 4u + 0u);

    host.relocate (3.74);
    host.play (1000);
    ASSERT_EQ (harness.processor->getNumLastBlockEvents(), 1);
    EXPECT_EQ (harness.processor->readEngineSnapshot().lastTriggeredSlot, 1u + 3u * 128u + 3u * 16u + 3u * 4u + 2u);

    auto stopped = host.position();
    stopped.isPlaying = false;
    // A stopped block clears the value back to 0.
    host.play (100, stopped);
    EXPECT_EQ (harness.processor->readEngineSnapshot().lastTriggeredSlot, 0u);

    // In a bar of twenty eighths every beat is told apart: past the eighth, and past the sixteenth,
    // whose beats play plain clicks.
    EngineHarness longBar;
    HostTimeline twentyEighths (longBar, 120.0, 20, 8);

    for (const auto beat : { 7u, 8u, 13u, 16u, 19u })
    {
        SCOPED_TRACE ("beat " + std::to_string (beat + 1));
        // The block starts 0.002 quarter notes before the beat. Its 200 samples, about 0.008
        // quarter notes at 120 BPM, hold that one eighth alone.
        twentyEighths.relocate (beat * 0.5 - 0.002);
        twentyEighths.play (200);
        ASSERT_EQ (longBar.processor->getNumLastBlockEvents(), 1);
        const auto& event = longBar.processor->getLastBlockEvents()[0];
        EXPECT_EQ (event.beatIndex, (int) beat);
        EXPECT_EQ (longBar.processor->readEngineSnapshot().lastTriggeredSlot, packTriggeredSlot (event));
        // (value - 1) / 128 gives the beat back, up to beat 19 here.
        EXPECT_EQ ((longBar.processor->readEngineSnapshot().lastTriggeredSlot - 1u) / 128u, beat);
    }
}

//==============================================================================
TEST (Transport, theMirrorReportsTheHostAndItsAge)
{
    EngineHarness harness;
    HostTimeline host (harness, 133.0, 7, 8);
    auto report = host.position();
    report.isRecording = true;
    // A single 64-sample block with recording set. The mirror must show each reported field and
    // count it as one update.
    host.play (64, report);

    auto state = harness.processor->getHostTransportState();
    EXPECT_TRUE (state.hasTempo);
    EXPECT_EQ (state.bpm, 133.0);
    EXPECT_TRUE (state.isPlaying);
    EXPECT_TRUE (state.isRecording);
    EXPECT_TRUE (state.hasTimeSignature);
    EXPECT_EQ (state.numerator, 7);
    EXPECT_EQ (state.denominator, 8);
    EXPECT_TRUE (state.hasPpq);
    EXPECT_TRUE (state.hostReportedPpq);
    EXPECT_TRUE (state.hasTimeInSamples);
    EXPECT_TRUE (state.hasLastBarStart);
    EXPECT_TRUE (state.hasBarCount);
    EXPECT_EQ (state.updateCount, 1u);
    EXPECT_FALSE (state.isStale);

    // A pattern under 7/8 is fitted to its seven beats.
    EXPECT_EQ (harness.processor->getEditablePattern().size(), 7u);

    // Only the clock moves and no block is played, so the report's age grows past 2500 ms and it
    // is marked stale.
    engineClock().counterMs += 2500;
    state = harness.processor->getHostTransportState();
    EXPECT_GE (state.ageMs, 2500u);
    EXPECT_TRUE (state.isStale);

    // A play head without a position clears every flag and keeps the values.
    HostPosition none;
    none.returnsPosition = false;
    host.play (64, none);
    state = harness.processor->getHostTransportState();
    EXPECT_FALSE (state.hasTempo || state.isPlaying || state.hasTimeSignature || state.hasPpq || state.hasTimeInSamples);
    EXPECT_EQ (state.bpm, 133.0);
    EXPECT_EQ (state.numerator, 7);
    EXPECT_EQ (harness.lastBlock().gate, PlaybackGate::noPosition);
}

TEST (Transport, gatesDecideInTheirOrder)
{
    EngineHarness harness;
    HostTimeline host (harness, 120.0);

    // The rows run in order on one harness, so each row sees whatever the row before left behind.
    struct Case { const char* name; HostPosition report; PlaybackGate gate; };
    auto base = host.position();
    auto noPosition = base;  noPosition.returnsPosition = false;
    auto stopped = base;     stopped.isPlaying = false;
    auto noTempo = base;     noTempo.bpm.reset();
    // Without both a ppq and a sample count there is nothing to extrapolate from, so this row
    // gates at once.
    auto noPpq = base;       noPpq.ppq.reset(); noPpq.timeInSamples.reset();
    // A stopped host without a tempo is reported as stopped, because the stop is decided before
    // the tempo.
    auto stoppedNoTempo = noTempo; stoppedNoTempo.isPlaying = false;

    // A lost position also drops the held tempo, so the block after it has none.
    const Case table[] { { "no position", noPosition, PlaybackGate::noPosition },
                         { "no tempo", noTempo, PlaybackGate::missingTempo },
                         { "stopped", stopped, PlaybackGate::stopped },
                         { "stopped without tempo", stoppedNoTempo, PlaybackGate::stopped },
                         { "no ppq", noPpq, PlaybackGate::missingPpq },
                         { "rendering", base, PlaybackGate::rendering } };

    for (const auto& c : table)
    {
        SCOPED_TRACE (c.name);
        host.play (128, c.report);
        EXPECT_EQ (harness.lastBlock().gate, c.gate);
    }

    // With no play head at all, the harness processes directly and the gate reports that.
    harness.processor->setPlayHead (nullptr);
    harness.process (128);
    EXPECT_EQ (harness.lastBlock().gate, PlaybackGate::noPlayhead);
    EXPECT_FALSE (harness.lastBlock().capture.hasPlayHead);
}

//==============================================================================
TEST (Transport, nonsenseFromTheHostNeverCrashesNorPutsClicksOutOfPlace)
{
    struct Case
    {
        const char* name;
        std::optional<double> bpm;
        std::optional<double> ppq;
        std::pair<int, int> signature;
        PlaybackGate gate;
    };

    // NaN, negative and infinite tempi gate as a missing tempo, and NaN or infinite positions gate
    // as a missing ppq. Huge but finite values, and any signature, even one with a zero or
    // negative denominator, still render.
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();

    const Case table[] {
        { "NaN tempo", nan, 0.0, { 4, 4 }, PlaybackGate::missingTempo },
        { "negative tempo", -120.0, 0.0, { 4, 4 }, PlaybackGate::missingTempo },
        { "infinite tempo", inf, 0.0, { 4, 4 }, PlaybackGate::missingTempo },
        { "NaN position", 120.0, nan, { 4, 4 }, PlaybackGate::missingPpq },
        { "infinite position", 120.0, -inf, { 4, 4 }, PlaybackGate::missingPpq },
        { "huge position", 120.0, 1.0e300, { 4, 4 }, PlaybackGate::rendering },
        { "huge negative position", 120.0, -1.0e18, { 4, 4 }, PlaybackGate::rendering },
        { "zero denominator", 120.0, 3.3, { 4, 0 }, PlaybackGate::rendering },
        { "huge denominator", 120.0, 3.3, { 4, 1 << 30 }, PlaybackGate::rendering },
        { "negative denominator", 120.0, 3.3, { 4, -8 }, PlaybackGate::rendering },
        { "zero numerator", 120.0, 3.3, { 0, 4 }, PlaybackGate::rendering },
        { "huge tempo", 1.0e12, 3.3, { 4, 4 }, PlaybackGate::rendering },
    };

    for (const auto& c : table)
    {
        SCOPED_TRACE (c.name);
        EngineHarness harness;
        usePattern (harness, mixedPattern, 45, -100);

        for (int i = 0; i < 20; ++i)
        {
            HostPosition report;
            report.bpm = c.bpm;
            report.ppq = c.ppq;
            report.timeInSamples.reset();   // no sample count: nothing to extrapolate from
            report.timeSignature = c.signature;
            report.lastBarStartPpq = c.ppq;
            harness.playHead.position = report;
            // Block sizes grow from 1 to 4010 samples, by 211 each time.
            harness.process (1 + i * 211);

            ASSERT_EQ (harness.lastBlock().gate, c.gate);
            // A block never holds more events than the per-block cap.
            ASSERT_LE (harness.processor->getNumLastBlockEvents(), ClickTrackProcessor::maxEventsPerBlock);

            const auto& events = harness.processor->getLastBlockEvents();
            for (int e = 0; e < harness.processor->getNumLastBlockEvents(); ++e)
            {
                // Every event lies inside the block just processed.
                ASSERT_TRUE (events[(size_t) e].sampleOffset >= 0 && events[(size_t) e].sampleOffset < harness.buffer.getNumSamples());
            }

            for (int channel = 0; channel < 2; ++channel)
            {
                for (int s = 0; s < harness.buffer.getNumSamples(); ++s)
                {
                    // Both channels carry only finite samples, whatever the report says.
                    ASSERT_TRUE (std::isfinite (harness.buffer.getSample (channel, s)));
                }
            }

            if (c.gate != PlaybackGate::rendering)
            {
                ASSERT_EQ (harness.processor->getNumLastBlockEvents(), 0);
            }
        }
    }
}

TEST (Transport, aBlockLargerThanPreparedAndASampleRateOfZeroStillClickOnTheGrid)
{
    EngineHarness harness (48000.0, 64);
    usePattern (harness, fourOneSlotBeats);
    // The processor is prepared at 0 Hz for 64-sample blocks. The harness's own rate, which
    // playAndCheck uses for the expected grid, is set to 44100.
    harness.processor->prepareToPlay (0.0, 64);
    harness.sampleRate = 44100.0;
    HostTimeline host (harness, 120.0);
    const auto grid = host.grid (fourOneSlotBeats);

    // Blocks far larger than the 64 prepared, and one of only 3 samples, must all land on the
    // grid.
    for (const auto size : { 64, 10000, 3, 22050, 64 })
        playAndCheck (host, size, grid);
}


/*
 * Tests three engine parts on their own, each fed hand-built input instead of a processor: the
 * position tracker, the click scheduler and the voice pool. Each part is called in the order it
 * needs. The tracker runs beginBlock, then capture, then decideGate or detectReset, with
 * noteRenderedBlock between blocks. The scheduler runs reset, then updatePattern, canSchedule and
 * scheduleBlock. The voices run prepare, then beginBlock, then render. Each test checks what the
 * part reports or writes for a known input.
 */
#include "engine/timing/ClickScheduler.h"
#include "engine/settings/ClickSettings.h"
#include "engine/timing/HostPositionTracker.h"
#include "engine/sound/SampleBank.h"
#include "engine/sound/VoicePool.h"
#include "support/FakeHost.h"
#include "engine/InMemoryAudio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Each part of the engine on its own, without a processor around it.

using namespace tandrel;
using namespace tandrel::testing;

namespace
{
    // At 120 bpm one beat lasts half a second, so beats fall every 24000 samples at this rate.
    constexpr double rate = 48000.0;

    // A transport that has tempo, time signature and ppq, playing at 120 bpm, so a case can vary
    // only the position.
    HostTransportState playingAt (double ppq)
    {
        HostTransportState state;
        state.hasTempo = true;
        state.bpm = 120.0;
        state.isPlaying = true;
        state.hasTimeSignature = true;
        state.hasPpq = true;
        state.ppqPosition = ppq;
        return state;
    }
} // namespace

//==============================================================================
TEST (HostPositionTrackerAlone, theGateFollowsWhatThePlayHeadReports)
{
    using Edit = void (*) (HostPosition&);
    // Each case takes one piece of information out of a default FakePlayHead position. When
    // hasPlayHead is false, capture gets a null play head instead. The last case clears both ppq
    // and the sample time and expects missingPpq.
    struct Case { const char* name; bool hasPlayHead; Edit edit; PlaybackGate expected; };
    const Case cases[] {
        { "playing",          true,  [] (HostPosition&) {}, PlaybackGate::rendering },
        { "no play head",     false, [] (HostPosition&) {}, PlaybackGate::noPlayhead },
        { "no position",      true,  [] (HostPosition& p) { p.returnsPosition = false; }, PlaybackGate::noPosition },
        { "stopped",          true,  [] (HostPosition& p) { p.isPlaying = false; }, PlaybackGate::stopped },
        { "no tempo",         true,  [] (HostPosition& p) { p.bpm.reset(); }, PlaybackGate::missingTempo },
        { "ppq not a number", true,  [] (HostPosition& p) { p.ppq = std::numeric_limits<double>::quiet_NaN(); p.timeInSamples.reset(); },
          PlaybackGate::missingPpq },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        HostPositionTracker tracker;
        tracker.setClock (engineClock());
        FakePlayHead playHead;
        // The edit must land before capture reads the position.
        c.edit (playHead.position);

        // beginBlock's result is the time that capture is given for this block.
        const auto time = tracker.beginBlock();
        const auto capture = tracker.capture (c.hasPlayHead ? &playHead : nullptr, rate, time);
        // The gate comes from the capture together with the tracker's mirrored state. The third
        // argument is false in every case.
        EXPECT_EQ (HostPositionTracker::decideGate (capture, tracker.getState(), false), c.expected);
    }
}

TEST (HostPositionTrackerAlone, theMirrorHoldsTheLastPositionAndJumpsAreNoticed)
{
    HostPositionTracker tracker;
    tracker.setClock (engineClock());
    FakePlayHead playHead;
    playHead.position.ppq = 2.5;
    // A 3/8 signature, so the mirror's numerator and denominator can be told apart from defaults.
    playHead.position.timeSignature = std::make_pair (3, 8);

    tracker.capture (&playHead, rate, tracker.beginBlock());
    const auto state = tracker.getState();
    EXPECT_DOUBLE_EQ (state.ppqPosition, 2.5);
    EXPECT_EQ (state.numerator, 3);
    EXPECT_EQ (state.denominator, 8);
    // The effective signature follows the numerator 3 from the play head.
    EXPECT_EQ (tracker.getEffectiveTimeSignature(), static_cast<TimeSignature> (3));

    // Block length in quarter notes, the same unit as the ppq positions below.
    constexpr double blockLength = 0.25;
    // With no block rendered yet, a playing block counts as a playback start.
    EXPECT_EQ (tracker.detectReset (false, playingAt (0.0), blockLength), ResetReason::playbackStart);
    // Records a block starting at 0 and lasting 0.25, so the next block is expected at 0.25.
    tracker.noteRenderedBlock (playingAt (0.0), blockLength);

    struct Case { double nextPpq; ResetReason expected; };
    // A next block at 0.25 continues the last one. A jump to 8.0 is read as forward and a jump to
    // -4.0 as backward.
    for (const auto& c : { Case { 0.25, ResetReason::none }, Case { 8.0, ResetReason::forwardDiscontinuity },
                           Case { -4.0, ResetReason::backwardDiscontinuity } })
        EXPECT_EQ (tracker.detectReset (false, playingAt (c.nextPpq), blockLength), c.expected) << c.nextPpq;

    // A true first argument reports callbackGap even though 0.25 continues the last block.
    EXPECT_EQ (tracker.detectReset (true, playingAt (0.25), blockLength), ResetReason::callbackGap);
}

//==============================================================================
TEST (ClickSchedulerAlone, aBlockListsItsSlotsOnTheirSamplesShiftedByThePocket)
{
    struct Case { int pocketMs; std::vector<int> expectedOffsets; };
    // A pocket of 10 ms at 48 kHz is 480 samples, so beats at 0 and 24000 move to 480 and 24480.
    const Case cases[] { { 0, { 0, 24000 } }, { 10, { 480, 24480 } } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pocketMs);
        ClickSettings settings;
        settings.setPocketOffsetMs (c.pocketMs);
        ClickScheduler scheduler (settings);
        // Clears the scheduler before the pattern is set.
        scheduler.reset();

        // Four beats with one slot each: an accent, then three normal clicks.
        const auto pattern = std::make_shared<const BeatPattern> (BeatPattern { { SubdivisionSound::accent }, { SubdivisionSound::normal },
                                                                                { SubdivisionSound::normal }, { SubdivisionSound::normal } });
        scheduler.updatePattern (pattern, static_cast<TimeSignature> (4));

        const auto state = playingAt (0.0);
        HostPositionTracker::ReferenceGrid grid;
        grid.valid = true;
        // Asserted so that nothing is scheduled from a state the scheduler refuses.
        ASSERT_TRUE (scheduler.canSchedule (state, rate));

        // One second at 120 bpm: the first two beats.
        scheduler.scheduleBlock (state, grid, 48000, rate);

        std::vector<int> offsets;
        for (int i = 0; i < scheduler.getNumEvents(); ++i)
            offsets.push_back (scheduler.getEvents()[(size_t) i].sampleOffset);

        EXPECT_EQ (offsets, c.expectedOffsets);
        // Asserted before events[0] is read, so the read cannot fall past the list.
        ASSERT_EQ (scheduler.getNumEvents(), 2);
        EXPECT_EQ (scheduler.getEvents()[0].sound, SubdivisionSound::accent);
        EXPECT_TRUE (scheduler.getEvents()[0].audible);
    }
}

//==============================================================================
TEST (VoicePoolAlone, anEventSoundsFromItsSampleOnwardsAndAMissingSampleIsCounted)
{
    ClickSettings settings;   // no host parameters: default volumes, no mute, unity master
    SampleBank bank (settings);
    // A custom sample built from clickValue, given to the accent role only.
    bank.setCustomSample (SoundRole::accent, makeCustomSample ("Rim.wav"));
    // Role 0 is accent, so the accent event plays the custom sample.
    settings.setUseCustomSample (0, true);

    VoicePool voices (settings, bank);
    voices.prepare (rate, 2, 512);

    ScheduledEvents events {};
    // The first field is the sample offset: the accent at 100 and the ghost at 200.
    events[0] = { 100, 0, 0, SubdivisionSound::accent, true };
    events[1] = { 200, 1, 0, SubdivisionSound::ghost, true };   // the bank holds no ghost sample

    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    uint32_t lastTriggeredSlot = 0;
    AudioRenderStats stats;

    // beginBlock is given the same channel and frame counts as the buffer rendered next.
    voices.beginBlock (2, 512);
    // The count 2 limits rendering to the two events filled in above.
    voices.render (buffer, events, 2, lastTriggeredSlot, stats);

    // With two arguments, getMagnitude spans samples 0 to 99 on every channel, so nothing sounds
    // before the event's offset.
    EXPECT_EQ (buffer.getMagnitude (0, 100), 0.0f);
    // Channel 1 is checked because the click's first frame on channel 0 is 0.5·sin(0) = 0, while
    // on channel 1 it is 0.5·sin(1).
    EXPECT_NE (buffer.getSample (1, 100), 0.0f);
    EXPECT_EQ (stats.voicesStarted, 1);
    EXPECT_EQ (stats.missingSamples, 1);
    // Both events count as scheduled; only the accent had a sample to start a voice, and the ghost
    // is counted as missing.
    EXPECT_EQ (stats.triggersScheduled, 2);
    // The last slot is packed from the ghost event even though it found no sample.
    EXPECT_EQ (lastTriggeredSlot, packTriggeredSlot (events[1]));
}

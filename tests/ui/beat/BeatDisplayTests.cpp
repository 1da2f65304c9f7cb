/*
 * Follows the beat position from host transport and scheduled click events to the screen.
 * BeatPositionTracker turns each 512-sample block into a BeatPosition with its own running sample
 * count and the latest slots. The processor publishes that in its EngineSnapshot. findHeardBeat
 * maps the published position, the wall clock and the output latency to the slot coming out now,
 * and BeatDisplay and the editor show the result. Tests run in that order, from the audio-thread
 * side out to the full editor.
 */
#include "ui/EditorTestSupport.h"
#include "engine/timing/BeatPositionTracker.h"
#include "ui/beat/BeatDisplay.h"
#include "ui/EditorLayout.h"
#include "support/FakeHost.h"
#include "support/PollUntil.h"
#include "ui/beat/HeardBeat.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>


// Where the music is, from the audio thread's snapshot to what the window shows.

using namespace tandrel::uitest;
using tandrel::BeatPosition;
using tandrel::BeatPositionTracker;
using tandrel::HostTransportState;
using tandrel::ScheduledEvents;
using tandrel::SubdivisionSound;

namespace
{
    // At 120 BPM and 48000 Hz a quarter note is 24000 samples, so a hundredth of one is 240
    // samples and a millisecond is 48.
    constexpr double rate = 48000.0;

    /** A host playing 4/4 at 120 BPM at a quarter-note position, its bar start where the host puts it. */
    HostTransportState playingAt (double ppq, double lastBarStart, bool hasBarCount = false, int64_t barCount = 0)
    {
        HostTransportState state;
        state.hasTempo = state.hasPpq = state.isPlaying = state.hasTimeSignature = true;
        state.bpm = 120.0;
        state.ppqPosition = ppq;
        // A negative lastBarStart means the host gives no bar start.
        state.hasLastBarStart = lastBarStart >= 0.0;
        state.lastBarStartPpq = lastBarStart;
        state.hasBarCount = hasBarCount;
        state.barCount = barCount;
        return state;
    }

    // offset is the sample within the block, and beat and slot locate the click in the bar.
    struct Slot
    {
        int offset;
        int beat;
        int slot;
        SubdivisionSound sound;
    };

    /** Follows one block of 512 samples with the given slots: where it starts. */
    BeatPosition follow (BeatPositionTracker& tracker, const HostTransportState& state, bool rendering,
                         std::initializer_list<Slot> slots = {}, uint32_t nowMs = 1000, bool restarted = false)
    {
        ScheduledEvents events {};
        int count = 0;

        for (const auto& s : slots)
            events[(size_t) count++] = { s.offset, s.beat, s.slot, s.sound, s.sound != SubdivisionSound::off };

        BeatPositionTracker::Block block;
        block.state = &state;
        block.rendering = rendering;
        block.restarted = restarted;
        block.events = &events;
        block.numEvents = count;
        block.numSamples = 512;
        block.sampleRate = rate;
        block.nowMs = nowMs;
        return tracker.followBlock (block);
    }
}

//==============================================================================
TEST (BeatPositionTracker, findsTheBarAndTheNumberTheHostGivesIt)
{
    struct Case { const char* what; HostTransportState state; double barStart; int64_t barIndex; };
    // A bar in 4/4 is 4 quarters. Without a bar start, 13 lies in bar 13 / 4 = 3, which starts at
    // 12. With a bar start of 8 and a count of 2, position 13 is past 8 + 4, so the tracker moves
    // on to 12 and bar 3.
    const Case table[] {
        { "bar start holds the position", playingAt (9.5, 8.0), 8.0, 2 },
        { "no bar start: whole bars from 0", playingAt (13.0, -1.0), 12.0, 3 },
        { "the host's bar count", playingAt (9.5, 8.0, true, 7), 8.0, 7 },
        { "a bar start lagging a bar, with its count", playingAt (13.0, 8.0, true, 2), 12.0, 3 },
        { "just before the first bar line", playingAt (3.999, 0.0), 0.0, 0 },
    };

    for (const auto& c : table)
    {
        double barStart = -1.0;
        int64_t barIndex = -1;
        BeatPositionTracker::findBar (c.state, barStart, barIndex);
        EXPECT_DOUBLE_EQ (barStart, c.barStart) << c.what;
        EXPECT_EQ (barIndex, c.barIndex) << c.what;
    }
}

TEST (BeatPositionTracker, keepsTheLatestSlotsOfARunOnItsOwnCountOfSamples)
{
    BeatPositionTracker tracker;

    // Beat 1 of bar 3 at sample 100 of the second block; the first block is silent before it.
    follow (tracker, playingAt (7.9, 4.0), true);
    // The second block starts at sample 512, so the slot at offset 100 lands on 612. Bar 3 begins
    // at ppq 8, and the slot after it takes bar index 2.
    auto read = follow (tracker, playingAt (7.99, 4.0), true, { { 100, 0, 0, SubdivisionSound::accent }, { 300, 0, 1, SubdivisionSound::off } });
    ASSERT_TRUE (read.playing);
    EXPECT_EQ (read.sample, 512);
    // The run began with the first block, so it starts at sample 0.
    EXPECT_EQ (read.runStartSample, 0);
    ASSERT_EQ (read.numRecentSlots, 2);
    EXPECT_EQ (read.recentSlots[0].sample, 612);
    EXPECT_EQ (read.recentSlots[0].barIndex, 2) << "the slot after the bar line belongs to the bar it starts";
    EXPECT_EQ (read.recentSlots[1].slotIndex, 1);
    EXPECT_FALSE (read.recentSlots[1].audible);

    // Five more slots: the four latest are kept, oldest first.
    read = follow (tracker, playingAt (8.1, 8.0), true, { { 0, 1, 0, SubdivisionSound::normal }, { 1, 1, 1, SubdivisionSound::ghost },
                                                         { 2, 1, 2, SubdivisionSound::ghost }, { 3, 1, 3, SubdivisionSound::ghost },
                                                         { 4, 2, 0, SubdivisionSound::normal } });
    // The third block starts at 1024. Of its five slots the first is dropped, so the oldest kept
    // is offset 1, at 1025.
    ASSERT_EQ (read.numRecentSlots, BeatPosition::maxRecentSlots);
    EXPECT_EQ (read.recentSlots[0].sample, 1024 + 1);
    EXPECT_EQ (read.recentSlots[3].beatIndex, 2);

    // A stop forgets them; the next run starts where the stop left the count.
    read = follow (tracker, playingAt (8.2, 8.0), false);
    EXPECT_FALSE (read.playing);
    EXPECT_EQ (read.numRecentSlots, 0);
    read = follow (tracker, playingAt (0.0, 0.0), true, { { 0, 0, 0, SubdivisionSound::accent } });
    EXPECT_EQ (read.runStartSample, 2048);
    ASSERT_EQ (read.numRecentSlots, 1);
    EXPECT_EQ (read.recentSlots[0].sample, 2048);
}

TEST (BeatPositionTracker, aSlotMovedLateByThePocketStaysInItsBar)
{
    // The fourth beat of bar 5 (index 4), 90 ms late, sounds after the bar line of bar 6.
    BeatPositionTracker tracker;
    // The slot keeps beat 3 of bar index 4 although the block starts in bar index 5 at ppq 20.
    const auto read = follow (tracker, playingAt (20.1, 20.0), true, { { 1200, 3, 0, SubdivisionSound::normal } });
    ASSERT_EQ (read.numRecentSlots, 1);
    EXPECT_EQ (read.barIndex, 5);
    EXPECT_EQ (read.recentSlots[0].barIndex, 4);
}

TEST (EngineSnapshot, theProcessorPublishesEveryBlockItProcesses)
{
    // 120 BPM in 4/4, a hundredth of a quarter note (240 samples) before bar 3.
    tandrel::testing::EngineHarness host;
    // 7.99 is 0.01 quarter, which is 240 samples, before the bar line at 8. The block starts in
    // bar index 1 and its first slot is beat 0 of bar index 2.
    host.playHead.position.ppq = 7.99;
    host.playHead.position.lastBarStartPpq = 4.0;
    host.process (512);

    auto read = host.processor->readEngineSnapshot().beat;
    ASSERT_TRUE (read.playing);
    EXPECT_EQ (read.barIndex, 1);
    EXPECT_DOUBLE_EQ (read.barStartPpq, 4.0);
    EXPECT_EQ (read.sample, 0);
    ASSERT_GE (read.numRecentSlots, 1);
    EXPECT_EQ (read.recentSlots[0].sample, 240);
    EXPECT_EQ (read.recentSlots[0].barIndex, 2);
    EXPECT_EQ (read.recentSlots[0].beatIndex, 0);

    host.playHead.position.isPlaying = false;
    host.process (512);
    read = host.processor->readEngineSnapshot().beat;
    EXPECT_FALSE (read.playing);
    // Stopping does not reset the count, so the second block starts at 512.
    EXPECT_EQ (read.sample, 512);
    EXPECT_EQ (read.numRecentSlots, 0);
}

//==============================================================================
TEST (HeardBeat, showsTheSlotThatComesOutNowNotTheOneTheAudioThreadIsAt)
{
    // Slots at samples 1000 (bar 1, beat 2) and 1600 (beat 3); the block starting at 1024 was processed at 5000 ms.
    BeatPosition p;
    p.playing = p.hasPosition = true;
    p.ppq = 1.0;
    p.bpm = 120.0;
    p.sample = 1024;
    p.sampleRate = rate;
    p.processedAtMs = 5000;
    p.numRecentSlots = 2;
    // The fields are sample, bar index, beat index, slot index, audible and sound.
    p.recentSlots[0] = { 1000, 0, 1, 0, true, SubdivisionSound::normal };
    p.recentSlots[1] = { 1600, 0, 2, 0, true, SubdivisionSound::accent };

    struct Case { uint32_t nowMs; int latency; bool playing; int beat; double msSince; };
    // At 5000 ms the heard sample is 1024, 24 samples past 1000, which is 0.5 ms. At 5012 ms it is
    // 1024 + 576 = 1600. With 48 samples of latency it is 1552, so 552 samples, or 11.5 ms, past
    // 1000. With 100 samples it is 924, before any slot of the run.
    const Case table[] {
        { 5000, 0, true, 1, 0.5 },              // at the block's first sample: the beat before it
        { 5012, 0, true, 2, 0.0 },              // 12 ms = 576 samples later: sample 1600 comes out
        { 5012, 48, true, 1, 11.5 },            // a millisecond of output latency: not yet
        { 5000, 100, false, 1, 0.0 },           // nothing of this run out yet: where the block stands
        { 5000 + tandrel::ui::heardBeatStaleMs + 1, 0, false, 1, 0.0 },   // the audio stopped coming
    };

    for (const auto& c : table)
    {
        const auto heard = tandrel::ui::findHeardBeat (p, c.nowMs, c.latency);
        EXPECT_EQ (heard.playing, c.playing) << c.nowMs << " " << c.latency;
        EXPECT_EQ (heard.beatIndex, c.beat) << c.nowMs << " " << c.latency;
        EXPECT_NEAR (heard.msSinceSlot, c.msSince, 0.01) << c.nowMs << " " << c.latency;
    }
}

TEST (HeardBeat, anAccentFlashesAndFadesInEighths)
{
    tandrel::ui::HeardBeat heard;
    heard.playing = heard.hasPosition = true;
    heard.slot = tandrel::SoundingSlot { 0, 0, 0, 0, true, SubdivisionSound::accent };

    struct Case { double ms; float level; };
    // The accent holds at full through 10 ms, then falls in eighths and reaches 0 at 150 ms.
    for (const auto& c : { Case { 0.0, 1.0f }, Case { 10.0, 1.0f }, Case { 20.0, 0.875f }, Case { 75.0, 0.5f }, Case { 149.0, 0.125f }, Case { 150.0, 0.0f } })
    {
        heard.msSinceSlot = c.ms;
        EXPECT_FLOAT_EQ (tandrel::ui::accentFlashLevel (heard), c.level) << c.ms;
    }

    heard.msSinceSlot = 0.0;
    heard.slot->sound = SubdivisionSound::normal;
    EXPECT_EQ (tandrel::ui::accentFlashLevel (heard), 0.0f) << "only accents flash";
    heard.slot->sound = SubdivisionSound::accent;
    heard.slot->audible = false;
    EXPECT_EQ (tandrel::ui::accentFlashLevel (heard), 0.0f) << "a muted accent is not heard";
}

//==============================================================================
TEST (BeatDisplay, countsBarsFromTheMusicAndTheCountInBeforeIt)
{
    tandrel::ui::BeatDisplay display (tandrel::ui::BeatDisplay::Size::large);
    EXPECT_EQ (display.describe(), "bar - beat - stopped");

    tandrel::ui::HeardBeat heard;
    heard.playing = heard.hasPosition = true;

    struct Case { int64_t barIndex; int beatIndex; int countIn; const char* shown; };
    // The shown bar is the bar index + 1 − count-in, so index 0 with a count-in of 2 shows -1 and
    // index 2 shows 1.
    const Case table[] {
        { 0, 0, 0, "bar 1 beat 1 playing" },
        { 11, 2, 0, "bar 12 beat 3 playing" },
        { 0, 3, 2, "bar -1 beat 4 playing" },
        { 1, 0, 2, "bar 0 beat 1 playing" },
        { 2, 0, 2, "bar 1 beat 1 playing" },
    };

    for (const auto& c : table)
    {
        heard.barIndex = c.barIndex;
        heard.beatIndex = c.beatIndex;
        display.show (heard, c.countIn);
        EXPECT_EQ (display.describe(), c.shown);
    }

    // show returns whether anything changed, which the caller takes as the need to repaint.
    EXPECT_FALSE (display.show (heard, 2)) << "the same again is not repainted";
    heard.playing = false;
    EXPECT_TRUE (display.show (heard, 2));
    EXPECT_EQ (display.describe(), "bar 1 beat 1 stopped");
}

//==============================================================================
namespace
{
    /** The host's position at bar 3, beat 2 (of 4/4 at 120 BPM), a normal click heard 10 ms ago. */
    BeatPosition playingBar3Beat2 (uint32_t nowMs)
    {
        BeatPosition p;
        p.playing = p.hasPosition = true;
        // ppq 9 is one quarter past the bar start at 8, which is beat 2 of bar index 2. The slot
        // 480 samples back was 10 ms ago.
        p.ppq = 9.0;
        p.barStartPpq = 8.0;
        p.barIndex = 2;
        p.sample = 480000;
        p.sampleRate = rate;
        p.processedAtMs = nowMs;
        p.numRecentSlots = 1;
        p.recentSlots[0] = { 480000 - 480, 2, 1, 1, true, SubdivisionSound::ghost };
        return p;
    }
}

TEST (BeatDisplay, theWindowShowsTheHeardBeatInTheDisplayTheGridAndTheVolumeDots)
{
    EditorWorld world;
    OpenEditor editor (world);
    editor->setPatternEditorVisible (true);
    auto& display = editor->getSecondRow().getBeatDisplay();
    EXPECT_FALSE (display.isLit());

    // processedAtMs equals the world's clock, so the frame reads the position as fresh.
    world.beatPosition = playingBar3Beat2 (world.nowMs);
    editor->showFrame();
    EXPECT_EQ (display.describe(), "bar 3 beat 2 playing");
    ASSERT_TRUE (editor->getPatternEditor().getPlayingSlot().has_value());
    EXPECT_EQ (editor->getPatternEditor().getPlayingSlot()->beatIndex, 1);
    EXPECT_EQ (editor->getPatternEditor().getPlayingSlot()->slotIndex, 1);
    EXPECT_TRUE (editor->getFirstRow().getVolumePanel().getStrip (2).isSounding());
    EXPECT_FALSE (editor->getFirstRow().getVolumePanel().getStrip (0).isSounding());
    EXPECT_EQ (editor->getHeader(), nullptr) << "only the Standalone has a header, and a large count in it";
    EXPECT_TRUE (display.isVisible());

    // The host stops: the display dims where it stands, nothing in the grid is lit.
    world.beatPosition.playing = false;
    world.beatPosition.numRecentSlots = 0;
    // With playing cleared and no recent slots, the frame should keep bar and beat but light
    // nothing.
    editor->showFrame();
    EXPECT_EQ (display.describe(), "bar 3 beat 2 stopped");
    EXPECT_FALSE (editor->getPatternEditor().getPlayingSlot().has_value());
    EXPECT_FALSE (editor->getFirstRow().getVolumePanel().getStrip (2).isSounding());
}

TEST (BeatDisplay, theSixteenthBeatOfASixteenBeatBarIsCountedAndLitAsTheEngineSchedulesIt)
{
    // 16/16 at 120 BPM: a beat is a sixteenth (a quarter of a quarter note) and a bar four quarter
    // notes. The host stands 240 samples (a hundredth of a quarter note) before beat 16 of bar 2.
    tandrel::testing::EngineHarness host;
    host.playHead.position.timeSignature = std::make_pair (16, 16);
    // Beat 16 of the bar starting at 4 lies at 4 + 15 × 0.25 = 7.75 quarters. The position stands
    // 0.01 quarter, 240 samples, before it.
    host.playHead.position.ppq = 4.0 + 3.75 - 0.01;
    host.playHead.position.lastBarStartPpq = 4.0;
    host.process (512);

    const auto published = host.processor->readEngineSnapshot().beat;
    ASSERT_GE (published.numRecentSlots, 1);
    EXPECT_EQ (published.recentSlots[(size_t) published.numRecentSlots - 1].beatIndex, 15);

    // The window 10 ms after the block: the slot at sample 240 has come out.
    EditorWorld world;
    auto connections = world.connections();
    connections.readPattern = nullptr;
    connections.readEngineSnapshot = [&host] { return host.processor->readEngineSnapshot(); };
    // The clock reads 10 ms, or 480 samples, after the block was processed, so the slot at sample
    // 240 has already come out.
    connections.readMilliseconds = [&published] { return published.processedAtMs + 10; };
    auto editor = std::make_unique<ClickTrackEditor> (*host.processor, connections);
    editor->setPatternEditorVisible (true);
    editor->showFrame();

    EXPECT_EQ (editor->getSecondRow().getBeatDisplay().describe(), "bar 2 beat 16 playing");
    ASSERT_TRUE (editor->getPatternEditor().getPlayingSlot().has_value());
    EXPECT_EQ (editor->getPatternEditor().getPlayingSlot()->beatIndex, 15);
    EXPECT_EQ (editor->getPatternEditor().getPlayingSlot()->slotIndex, 0);
    // The editor is expected to size itself for 16 beats.
    EXPECT_EQ (editor->getHeight(), tandrel::ui::targetEditorHeight (false, true, 16));
    writeSnapshot (*editor, "editor-16-beats-playing-beat-16");

    // The processor is told about the editor before the unique_ptr deletes it at the end of the
    // test.
    host.processor->editorBeingDeleted (editor.get());
}

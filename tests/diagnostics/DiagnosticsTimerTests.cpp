/*
 * Drives DiagnosticsRecorder::timerCallback by hand on a ManualClock and checks which events each
 * tick adds to the log. The first tick writes created and a change to a logged fact writes
 * state_transition. Two seconds after the last block comes callback_gap, and the block that
 * follows brings callback_resumed. Thirty seconds of wall time without a record writes heartbeat,
 * and destruction writes destroyed. TimerRig reads the whole log before and after each tick and
 * keeps only the new events, so each expectation sees exactly that tick's output.
 */
#include "DiagnosticsTestSupport.h"

using namespace tandrel;
using namespace tandrel::test;

namespace
{
    /** A recorder on a bare processor, its log folder and its clocks; ticks by hand. */
    struct TimerRig
    {
        TemporaryLogFolder folder;
        ManualClock clock;
        std::unique_ptr<ClickTrackProcessor> processor = createBareProcessor();
        // Members are destroyed in reverse order, so the recorder goes first while the folder and
        // its environment variable still exist to receive the destroyed record.
        std::unique_ptr<DiagnosticsRecorder> recorder = std::make_unique<DiagnosticsRecorder> (processor->getObservedSettings(), clock);

        /** One second passes and the timer fires; returns the events it wrote, comma-separated. */
        std::string tick()
        {
            // Counting the existing events first lets tick return only what this one callback
            // added.
            const auto before = folder.readEvents().size();
            // The clock moves before the callback, so each tick lands one second after the
            // previous one; the gap and heartbeat timings below rely on this.
            clock.advance (1000);
            recorder->timerCallback();

            auto events = folder.readEvents();
            events.removeRange (0, before);
            return events.joinIntoString (",").toStdString();
        }

        void recordBlock (const BlockFacts& facts) { facts.recordInto (*recorder, clock.counterMs); }
    };

    std::string none() { return {}; }
    std::string just (const char* event) { return event; }
} // namespace

TEST (DiagnosticsTimer, theFirstTickWritesCreatedAndAQuietInstanceThenStaysSilent)
{
    TimerRig rig;
    // Construction alone writes nothing; the file appears on the first tick.
    EXPECT_FALSE (rig.folder.getLogFile().exists()) << "construction writes nothing";

    EXPECT_EQ (rig.tick(), just ("created"));

    // Ticks 2 to 29 stay silent because less than 30 s has passed since created.
    for (int second = 2; second < 30; ++second)
        EXPECT_EQ (rig.tick(), none()) << "second " << second;
}

TEST (DiagnosticsTimer, createdComesFirstEvenWhenTheStateChangedBeforeIt)
{
    TimerRig rig;
    rig.recorder->countPreparation (48000.0, 512);
    rig.recordBlock (BlockFacts::rendering());

    EXPECT_EQ (rig.tick(), just ("created"));
    rig.recordBlock (BlockFacts::rendering());
    // The preparation and the block before the first tick were already in created, so repeating
    // the same block changes nothing.
    EXPECT_EQ (rig.tick(), none()) << "the created record already carried that state";
}

TEST (DiagnosticsTimer, eachLoggedFactChangeWritesOneStateTransition)
{
    using Gate = DiagnosticsRecorder::PlaybackGate;

    struct Case
    {
        const char* name;
        /** Changes one logged fact: through a counter, or in the facts of the next block. */
        std::function<void (DiagnosticsRecorder&, BlockFacts&)> change;
    };

    const Case cases[] {
        { "prepare", [] (DiagnosticsRecorder& d, BlockFacts&) { d.countPreparation (48000.0, 512); } },
        { "release", [] (DiagnosticsRecorder& d, BlockFacts&) { d.countRelease(); } },
        { "state restore", [] (DiagnosticsRecorder& d, BlockFacts&) { d.countStateRestore(); } },
        { "editor opened", [] (DiagnosticsRecorder& d, BlockFacts&) { d.countEditorOpened(); } },
        { "editor closed", [] (DiagnosticsRecorder& d, BlockFacts&) { d.countEditorClosed(); } },
        { "parameter change", [] (DiagnosticsRecorder& d, BlockFacts&) { d.countParameterChange (2); } },
        { "parameter gesture", [] (DiagnosticsRecorder& d, BlockFacts&) { d.countParameterGesture (2, true); } },
        { "gate", [] (DiagnosticsRecorder&, BlockFacts& f) { f.gate = Gate::missingTempo; } },
        { "reset reason", [] (DiagnosticsRecorder&, BlockFacts& f) { f.reason = DiagnosticsRecorder::ResetReason::callbackGap; } },
        { "play head", [] (DiagnosticsRecorder&, BlockFacts& f) { f.capture.hasPlayHead = false; } },
        { "position", [] (DiagnosticsRecorder&, BlockFacts& f) { f.capture.hasPosition = false; } },
        { "host tempo", [] (DiagnosticsRecorder&, BlockFacts& f) { f.capture.hostReportedTempo = false; } },
        { "host ppq", [] (DiagnosticsRecorder&, BlockFacts& f) { f.capture.hostReportedPpq = false; } },
        { "extrapolation", [] (DiagnosticsRecorder&, BlockFacts& f) { f.capture.ppqExtrapolated = true; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TimerRig rig;
        auto facts = BlockFacts::stopped();
        // The block recorded before the first tick becomes the baseline that created captures.
        rig.recordBlock (facts);
        ASSERT_EQ (rig.tick(), just ("created"));

        // Blocks keep arriving every second, so no gap interferes.
        c.change (*rig.recorder, facts);
        rig.recordBlock (facts);
        // The changed fact gives exactly one state_transition; the same facts again on the next
        // tick give none.
        EXPECT_EQ (rig.tick(), just ("state_transition"));

        rig.recordBlock (facts);
        EXPECT_EQ (rig.tick(), none());
    }
}

TEST (DiagnosticsTimer, changesOfOtherFieldsAloneWriteNothing)
{
    TimerRig rig;
    rig.recordBlock (BlockFacts::rendering());
    ASSERT_EQ (rig.tick(), just ("created"));

    auto facts = BlockFacts::rendering();
    facts.transport.bpm = 140.0;
    facts.transport.ppqPosition = 99.0;
    facts.transport.isPlaying = false;
    // Tempo, position, playing state, stats, block size, sample choice and volume are not logged
    // facts, so none of them triggers a transition.
    facts.stats = { 4, 4, 0, 0, 0, 4, 2048 };
    facts.numSamples = 64;
    rig.processor->getSettings().setSampleChoice (0, 3);
    rig.processor->getSettings().getVolumeParameter (0)->setValueNotifyingHost (0.1f);
    rig.recordBlock (facts);

    EXPECT_EQ (rig.tick(), none());
}

TEST (DiagnosticsTimer, blocksStoppingForTwoSecondsWriteOneGapAndResumingWritesOneResume)
{
    TimerRig rig;
    rig.recordBlock (BlockFacts::rendering());
    ASSERT_EQ (rig.tick(), just ("created"));      // 1 s since the block
    // A block recorded before the first tick is 2000 ms old at the second tick, which writes the
    // gap once; later ticks add nothing while the gap stays active.
    EXPECT_EQ (rig.tick(), just ("callback_gap"));  // 2 s since the block
    EXPECT_EQ (rig.tick(), none());
    EXPECT_EQ (rig.tick(), none());

    // Index 1 is the gap record, just after created.
    const auto gapRecord = rig.folder.readRecords()[1];
    EXPECT_TRUE ((bool) gapRecord["callback_gap_active"]);
    EXPECT_EQ ((int) gapRecord["last_callback_age_ms"], 2000);

    rig.recordBlock (BlockFacts::rendering());
    // The first block after a gap writes callback_resumed and clears the active flag.
    EXPECT_EQ (rig.tick(), just ("callback_resumed"));
    EXPECT_FALSE ((bool) rig.folder.readRecords().getLast()["callback_gap_active"]);
    rig.recordBlock (BlockFacts::rendering());
    EXPECT_EQ (rig.tick(), none());
}

TEST (DiagnosticsTimer, aGapStartsAtExactlyTwoThousandMilliseconds)
{
    TimerRig rig;
    const auto blockMs = rig.clock.counterMs.load();
    rig.recordBlock (BlockFacts::rendering());
    ASSERT_EQ (rig.tick(), just ("created"));

    // 1999 ms after the block nothing new is written; one more millisecond reaches 2000 and the
    // gap is written, so the limit is inclusive.
    rig.clock.counterMs = blockMs + 1999;
    rig.recorder->timerCallback();
    EXPECT_EQ (rig.folder.readEvents().size(), 1);

    rig.clock.counterMs += 1;
    rig.recorder->timerCallback();
    EXPECT_EQ (rig.folder.readEvents().joinIntoString (","), "created,callback_gap");
}

TEST (DiagnosticsTimer, aGapIsMeasuredAcrossTheMillisecondCounterWrapping)
{
    TimerRig rig;
    // The counter starts 256 below the 32-bit wrap, so one second later it reads 744; the age
    // still comes out as 1000 and then 2000, as unsigned wrap-around subtraction gives.
    rig.clock.counterMs = 0xffffff00u;
    rig.recordBlock (BlockFacts::rendering());
    ASSERT_EQ (rig.tick(), just ("created"));   // counter wrapped past zero, 1000 ms later
    EXPECT_EQ (rig.tick(), just ("callback_gap"));
}

TEST (DiagnosticsTimer, noBlocksAtAllIsNotAGap)
{
    TimerRig rig;
    ASSERT_EQ (rig.tick(), just ("created"));
    // With no block ever recorded there is no age to measure, so 61 s gives a heartbeat, not a
    // gap.
    rig.clock.advance (60000);
    EXPECT_EQ (rig.tick(), just ("heartbeat"));
    EXPECT_FALSE ((bool) rig.folder.readRecords().getLast()["callback_gap_active"]);
}

TEST (DiagnosticsTimer, aGapWinsOverAStateChangeInTheSameTick)
{
    TimerRig rig;
    rig.recordBlock (BlockFacts::rendering());
    ASSERT_EQ (rig.tick(), just ("created"));

    rig.recorder->countRelease();
    // When both are due in the same tick only the gap is written, and it carries the released
    // state, so no transition follows.
    EXPECT_EQ (rig.tick(), just ("callback_gap"));
    EXPECT_EQ (rig.tick(), none()) << "the gap record carried the release";
}

TEST (DiagnosticsTimer, heartbeatEveryThirtySecondsOfWallClockSinceTheLastRecord)
{
    TimerRig rig;
    ASSERT_EQ (rig.tick(), just ("created"));

    // The wall clock moves on its own here; after this and one tick, 29 s have passed since
    // created.
    rig.clock.wallMs += 28000;
    EXPECT_EQ (rig.tick(), none());         // 29 s since "created"
    EXPECT_EQ (rig.tick(), just ("heartbeat"));  // 30 s

    rig.recorder->countPreparation (44100.0, 256);
    rig.clock.wallMs += 20000;
    // The transition is also a record and starts the 30 s wait again.
    EXPECT_EQ (rig.tick(), just ("state_transition"));
    rig.clock.wallMs += 28000;
    EXPECT_EQ (rig.tick(), none()) << "the state transition restarted the 30 s";
    EXPECT_EQ (rig.tick(), just ("heartbeat"));
}

TEST (DiagnosticsTimer, destructionWritesDestroyedLast)
{
    TimerRig rig;
    ASSERT_EQ (rig.tick(), just ("created"));
    // Resetting the pointer destroys the recorder while the folder still exists.
    rig.recorder.reset();
    EXPECT_EQ (rig.folder.readEvents().joinIntoString (","), "created,destroyed");
}

TEST (DiagnosticsTimer, anInstanceDestroyedWithinItsFirstSecondLogsOnlyDestroyed)
{
    TemporaryLogFolder folder;
    ManualClock clock;

    {
        // The processor is destroyed at the closing brace before any tick, so the only record is
        // destroyed, and it still carries the preparation.
        auto processor = createRecordedProcessor (clock);
        processor->prepareToPlay (48000.0, 512);
    }

    const auto records = folder.readRecords();
    ASSERT_EQ (records.size(), 1);
    EXPECT_EQ (records[0]["event"].toString(), "destroyed");
    EXPECT_EQ ((int) records[0]["prepare_count"], 1);
}

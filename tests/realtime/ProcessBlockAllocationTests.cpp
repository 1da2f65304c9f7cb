/*
 * Checks that processBlock allocates nothing once it is warmed up. The scenarios cover swing,
 * pocket, double time, tempo ramps, loops, stops, long custom samples and automation in every
 * block, and one test repeats the check after an edit rebuilds the plan.
 * countAllocationsInProcessBlock drives a fresh harness through a simulated host in random block
 * sizes. It changes the host and the settings between blocks as each scenario asks, and sums only
 * the allocations made after two seconds of warm-up.
 */
#include "realtime/CountedHostBlock.h"
#include "support/HostTimeline.h"

#include <gtest/gtest.h>

#include <random>

using namespace tandrel::testing;
using tandrel::BeatPattern;
using tandrel::PlaybackGate;
using S = tandrel::SubdivisionSound;

namespace
{
    // Four beats of one to four slots, so every subdivision count from one to four is played.
    const BeatPattern mixedPattern { { S::accent }, { S::normal, S::ghost }, { S::normal, S::off, S::ghost },
                                     { S::normal, S::ghost, S::ghost, S::ghost } };

    struct Scenario
    {
        const char* name;
        double bpm;
        int numerator;
        int denominator;
        int swing;
        int pocketMs;
        bool doubleTime;
        bool tempoRamp;          ///< the host's tempo changes in every block
        bool loopEvery16;        ///< the host loops back to 0 every 16 quarter notes
        bool stopNowAndThen;     ///< the host stops for a few blocks now and then
        int longSampleFrames;    ///< > 0: the normal role plays a custom sample this long, so voices pile up
        bool automateEveryBlock = false;  ///< the host moves a parameter before every block, the hi-cut included
    };

    /** Plays warm-up then measured audio; returns the allocations made inside processBlock while measuring. */
    long countAllocationsInProcessBlock (const Scenario& scenario, double measuredSeconds, int& renderedBlocks)
    {
        EngineHarness harness (48000.0, 4096, 0);
        harness.processor->setEditablePattern (mixedPattern);
        harness.processor->getSettings().setSwingAmount (scenario.swing);
        harness.processor->getSettings().setPocketOffsetMs (scenario.pocketMs);
        harness.processor->getSettings().setDoubleTimeEnabled (scenario.doubleTime);
        // The impulses are made at 44.1 kHz while the harness runs at 48 kHz.
        harness.useImpulseForEveryRole (44100.0);

        if (scenario.longSampleFrames > 0)
        {
            harness.processor->setCustomSample (ClickTrackProcessor::SoundRole::normal,
                                                makeSample (scenario.longSampleFrames, 48000.0, 0.25f, 2));
            harness.processor->getSettings().setUseCustomSample (1, false);
            harness.processor->getSettings().setSampleChoice (2, 3);
        }

        HostTimeline host (harness, scenario.bpm, scenario.numerator, scenario.denominator);
        // A fixed seed makes the block sizes, and so any failure, repeat from run to run.
        std::mt19937 random (99);
        std::uniform_int_distribution<int> blockSizes (1, 4096);
        const auto warmUpSamples = (int64_t) (2.0 * 48000.0);
        const auto totalSamples = warmUpSamples + (int64_t) (measuredSeconds * 48000.0);
        long allocations = 0;
        int block = 0;
        renderedBlocks = 0;

        while (host.processedSamples < totalSamples)
        {
            const auto size = blockSizes (random);
            ++block;

            if (scenario.tempoRamp)
                host.bpm = 90.0 + 50.0 * std::abs (std::sin (block * 0.01));

            if (scenario.loopEvery16 && host.ppq() >= 16.0)
                host.relocate (0.0);

            // Every 50th block flips setUseCustomSample for index 1, so the sound choice changes
            // during play.
            if (scenario.longSampleFrames > 0 && block % 50 == 0)
                harness.processor->getSettings().setUseCustomSample (1, ! harness.processor->getSettings().getUseCustomSample (1));

            if (scenario.automateEveryBlock)
            {
                auto& parameters = harness.processor->getParameters();
                // Parameters are taken in turn by block number. The value comes from the same
                // generator as the block sizes, so automating also changes the later block sizes.
                parameters[block % parameters.size()]->setValueNotifyingHost (std::uniform_real_distribution<float> (0.0f, 1.0f) (random));

                // Mutes and a silent master would hide the voices: keep them audible most of the time.
                if (block % 7 == 0)
                    for (auto* mute : harness.processor->getSettings().getMuteParameters())
                        mute->setValueNotifyingHost (0.0f);
                if (block % 11 == 0)
                    harness.processor->getSettings().getMasterGainParameter()->setValueNotifyingHost (0.8f);
            }

            auto report = host.position();
            // Blocks where block % 200 is 0, 1 or 2 report a stopped transport, three in every
            // 200.
            report.isPlaying = ! (scenario.stopNowAndThen && block % 200 < 3);
            // Fixed before the call below, which advances processedSamples.
            const auto counting = host.processedSamples >= warmUpSamples;
            const auto made = playBlockCountingAllocations (harness, host, report, size);
            allocations += counting ? made : 0;

            // Counts blocks in which the processor saw the transport playing, read after the
            // block.
            if (harness.processor->getHostTransportState().isPlaying)
                ++renderedBlocks;
        }

        return allocations;
    }
} // namespace

TEST (RealTime, theCounterSeesAnAllocationOnItsThread)
{
    long count = 0;
    {
        ScopedAllocationCounter counter;
        // At least two allocations: one for the vector object and one for its hundred ints.
        auto* values = new std::vector<int> (100, 1);
        count = counter.getCount();
        delete values;
    }
    EXPECT_GE (count, 2);
}

TEST (RealTime, processBlockAllocatesNothingInSteadyState)
{
    const Scenario table[] {
        { "120 BPM 4/4, swing, early pocket, double time, loops and stops", 120.0, 4, 4, 30, -20, true, false, true, true, 0 },
        { "6/8 with the tempo changing every block", 97.3, 6, 8, 45, 100, false, true, false, false, 0 },
        { "300 BPM 3/4 with long clicks taking over voices", 300.0, 3, 4, 10, -100, false, false, false, false, 96000 },
        { "automation in every block over long clicks taking over voices", 240.0, 4, 4, 20, 0, true, false, false, false, 96000, true },
    };

    for (const auto& scenario : table)
    {
        SCOPED_TRACE (scenario.name);
        int renderedBlocks = 0;
        // Warm-up plus 65 s at 48 kHz is 3,216,000 samples. With blocks averaging 2,048.5 samples,
        // that is about 1,570 blocks, so more than 1,000 rendered leaves room for the stopped
        // ones.
        EXPECT_EQ (countAllocationsInProcessBlock (scenario, 65.0, renderedBlocks), 0);
        EXPECT_GT (renderedBlocks, 1000);
    }
}

TEST (RealTime, anEditRebuildsThePlanAndTheNextBlocksAllocateNothingAgain)
{
    EngineHarness harness (48000.0, 512, 0);
    harness.processor->setEditablePattern (mixedPattern);
    HostTimeline host (harness, 120.0);

    for (int i = 0; i < 100; ++i)
        host.play (512);

    harness.processor->cyclePatternSlotSound (1, 1);
    harness.processor->getSettings().setSwingAmount (40);
    // This block after the edit is left out of the count; counting starts with the loop below.
    host.play (512);

    long allocations = 0;

    for (int i = 0; i < 2000; ++i)
    {
        harness.playHead.position = host.position();
        {
            ScopedAllocationCounter counter;
            harness.processor->processBlock (harness.buffer, harness.midi);
            allocations += counter.getCount();
        }
        host.sample += 512;
        host.processedSamples += 512;
        // At 48 kHz, samples / 48 is milliseconds, so the engine clock keeps pace with the audio.
        engineClock().counterMs = 1000u + (uint32_t) (host.processedSamples / 48);
    }

    EXPECT_EQ (allocations, 0);
    // Slot [1][1] of mixedPattern starts as a ghost; one cycle turns it off, which shows the edit
    // took.
    EXPECT_EQ (harness.processor->getEditablePattern()[1][1], S::off);
}

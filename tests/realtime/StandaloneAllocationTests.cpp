#include "realtime/AllocationCounter.h"
#include "support/FakeHost.h"

#include <gtest/gtest.h>

#include <random>

using namespace tandrel::testing;

// The Standalone's own transport on the audio thread: once the count-in is over, playing on through
// tempo changes at bar lines allocates nothing.

TEST (RealTime, theStandaloneTransportPlaysOnThroughTempoChangesWithoutAllocating)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    EngineHarness harness (48000.0, 4096, 0);
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    harness.processor->setPlayHead (nullptr);
    harness.useImpulseForEveryRole (48000.0);

    auto& transport = harness.processor->getStandaloneTransport();
    transport.setMeter ({ 6, 8 });
    transport.setTempo (87.0);
    transport.setCountInBars (1);
    transport.start();

    std::mt19937 random (5);
    std::uniform_int_distribution<int> blockSizes (1, 4096);
    const int64_t warmUpSamples = 5 * 48000;
    const int64_t totalSamples = warmUpSamples + 20 * 48000;
    int64_t processed = 0;
    long allocations = 0;
    int tempoChanges = 0;

    while (processed < totalSamples)
    {
        const auto size = blockSizes (random);

        // A new tempo every three seconds or so, taken at the next bar line.
        if (processed / (3 * 48000) != (processed + size) / (3 * 48000))
        {
            transport.setTempo (tempoChanges % 2 == 0 ? 133.3 : 87.0);
            ++tempoChanges;
        }

        harness.buffer.setSize (2, size, false, true, true);
        harness.buffer.clear();

        {
            ScopedAllocationCounter counter;
            harness.processor->processBlock (harness.buffer, harness.midi);

            if (processed >= warmUpSamples)
                allocations += counter.getCount();
        }

        ASSERT_TRUE (harness.processor->getHostTransportState().isPlaying);
        processed += size;
        engineClock().counterMs = 1000u + (uint32_t) (processed / 48);
    }

    EXPECT_GE (tempoChanges, 6);
    EXPECT_FALSE (transport.isCountingIn());
    EXPECT_EQ (allocations, 0);
}

TEST (RealTime, theStandaloneTrainerAndSilentBarsPlayOnWithoutAllocating)
{
    // A tempo change at every bar line, and the pattern switched for silent bars and back, with a pocket.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    EngineHarness harness (48000.0, 4096, 0);
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    harness.processor->setPlayHead (nullptr);
    harness.useImpulseForEveryRole (48000.0);
    harness.processor->getSettings().setPocketOffsetMs (-60);

    auto& transport = harness.processor->getStandaloneTransport();
    transport.setMeter ({ 3, 4 });
    transport.setCountInBars (1);
    transport.setTrainer (true, { 200.0, 300.0, 2.5, 1, tandrel::TrainerEnding::startOver });
    transport.setSilentBars (true, { 1, 1 });
    transport.start();

    std::mt19937 random (8);
    std::uniform_int_distribution<int> blockSizes (1, 4096);
    const int64_t warmUpSamples = 5 * 48000;
    const int64_t totalSamples = warmUpSamples + 20 * 48000;
    int64_t processed = 0;
    long allocations = 0;

    while (processed < totalSamples)
    {
        const auto size = blockSizes (random);
        harness.buffer.setSize (2, size, false, true, true);
        harness.buffer.clear();

        {
            ScopedAllocationCounter counter;
            harness.processor->processBlock (harness.buffer, harness.midi);

            if (processed >= warmUpSamples)
                allocations += counter.getCount();
        }

        ASSERT_TRUE (harness.processor->getHostTransportState().isPlaying);
        processed += size;
        engineClock().counterMs = 1000u + (uint32_t) (processed / 48);
    }

    EXPECT_GT (transport.getPosition().barIndex, 20);
    EXPECT_EQ (allocations, 0);
}

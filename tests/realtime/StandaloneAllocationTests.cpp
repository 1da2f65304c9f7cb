#include "realtime/AllocationCounter.h"
#include "support/FakeHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>

using namespace tandrel::testing;

// The Standalone's own transport on the audio thread: once the count-in is over, playing on through
// tempo changes at bar lines allocates nothing.

namespace
{
constexpr double rate = 48000.0;

std::unique_ptr<EngineHarness> makeStandaloneHarness()
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    auto harness = std::make_unique<EngineHarness> (rate, 4096, 0);
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    harness->processor->setPlayHead (nullptr);
    harness->useImpulseForEveryRole (rate);
    return harness;
}

/** Plays 25 seconds in blocks of random sizes (1 to 4096) and counts what the processor allocates after the first
    five; beforeBlock (samples played so far, the next block's size) may ask the transport for something. */
long countAllocationsAfterWarmUp (EngineHarness& harness, unsigned seed,
                                  const std::function<void (int64_t, int)>& beforeBlock = {})
{
    std::mt19937 random (seed);
    std::uniform_int_distribution<int> blockSizes (1, 4096);
    const auto warmUpSamples = (int64_t) (5 * rate);
    const auto totalSamples = warmUpSamples + (int64_t) (20 * rate);
    int64_t processed = 0;
    long allocations = 0;

    while (processed < totalSamples)
    {
        const auto size = blockSizes (random);

        if (beforeBlock)
            beforeBlock (processed, size);

        harness.buffer.setSize (2, size, false, true, true);
        harness.buffer.clear();

        {
            ScopedAllocationCounter counter;
            harness.processor->processBlock (harness.buffer, harness.midi);

            if (processed >= warmUpSamples)
                allocations += counter.getCount();
        }

        EXPECT_TRUE (harness.processor->getHostTransportState().isPlaying);
        processed += size;
        engineClock().counterMs = 1000u + (uint32_t) (processed / 48);
    }

    return allocations;
}
} // namespace

TEST (RealTime, theStandaloneTransportPlaysOnThroughTempoChangesWithoutAllocating)
{
    auto harness = makeStandaloneHarness();
    auto& transport = harness->processor->getStandaloneTransport();
    transport.setMeter ({ 6, 8 });
    transport.setTempo (87.0);
    transport.setCountInBars (1);
    transport.start();

    int tempoChanges = 0;
    const auto allocations = countAllocationsAfterWarmUp (*harness, 5, [&] (int64_t processed, int size)
    {
        // A new tempo every three seconds or so, taken at the next bar line.
        if (processed / (3 * 48000) != (processed + size) / (3 * 48000))
        {
            transport.setTempo (tempoChanges % 2 == 0 ? 133.3 : 87.0);
            ++tempoChanges;
        }
    });

    EXPECT_GE (tempoChanges, 6);
    EXPECT_FALSE (transport.isCountingIn());
    EXPECT_EQ (allocations, 0);
}

TEST (RealTime, theStandaloneTrainerAndSilentBarsPlayOnWithoutAllocating)
{
    // A tempo change at every bar line, and the pattern switched for silent bars and back, with a pocket.
    auto harness = makeStandaloneHarness();
    harness->processor->getSettings().setPocketOffsetMs (-60);

    auto& transport = harness->processor->getStandaloneTransport();
    transport.setMeter ({ 3, 4 });
    transport.setCountInBars (1);
    transport.setTrainer (true, { 200.0, 300.0, 2.5, 1, tandrel::TrainerEnding::startOver });
    transport.setSilentBars (true, { 1, 1 });
    transport.start();

    EXPECT_EQ (countAllocationsAfterWarmUp (*harness, 8), 0);
    EXPECT_GT (transport.getPosition().barIndex, 20);
}

/*
 * Checks the process-wide bundled sample library. Two processors share one decoded copy and hold
 * the very same sample objects. Threads that call getShared at the same moment all get one
 * library, and at most one set of sounds is decoded. Each sound carries its definition's id and
 * label and peaks at the library's normalised level. An archive that cannot be read still gives
 * one empty but named entry per definition. The decode counter is global to the process, so the
 * tests compare it before and after instead of against a fixed value.
 */
#include "engine/sound/BundledSampleLibrary.h"
#include "engine/plugin/ClickTrackProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using tandrel::BundledSampleLibrary;

TEST (SharedSampleLibrary, aSecondInstanceDecodesNothingAndPlaysTheSameSamples)
{
    ClickTrackProcessor first;
    // GE rather than EQ because an earlier test in the same process may already have decoded the
    // library.
    const auto decodedBeforeSecond = BundledSampleLibrary::getNumSoundsDecoded();
    EXPECT_GE (decodedBeforeSecond, tandrel::bundledSampleCount);

    ClickTrackProcessor second;
    // Building the second processor must leave the counter where it was, which shows that it
    // reused the sounds already decoded.
    EXPECT_EQ (BundledSampleLibrary::getNumSoundsDecoded(), decodedBeforeSecond);

    const auto& firstSamples = first.getBundledSamples();
    const auto& secondSamples = second.getBundledSamples();
    ASSERT_EQ (firstSamples.size(), (size_t) tandrel::bundledSampleCount);
    ASSERT_EQ (secondSamples.size(), firstSamples.size());

    for (size_t i = 0; i < firstSamples.size(); ++i)
    {
        SCOPED_TRACE (tandrel::bundledSampleDefinitions[i].id);
        // Pointer identity, not equal contents: both instances hold the same sample objects.
        EXPECT_EQ (secondSamples[i].get(), firstSamples[i].get());
        EXPECT_GT (firstSamples[i]->buffer.getNumSamples(), 0);
    }
}

TEST (SharedSampleLibrary, threadsCreatingInstancesAtOnceShareOneLibrary)
{
    // Two hosts' threads may create the first instances of a process at the same moment.
    constexpr int numThreads = 8;
    const auto decodedBefore = BundledSampleLibrary::getNumSoundsDecoded();
    std::vector<const BundledSampleLibrary*> seen ((size_t) numThreads, nullptr);
    std::atomic<int> waiting { numThreads };
    std::vector<std::thread> threads;

    for (int i = 0; i < numThreads; ++i)
        threads.emplace_back ([&, i]
        {
            // Each thread counts itself in and then spins until every thread has arrived. This
            // makes all eight call getShared as close together as possible, rather than one after
            // another as they are started.
            for (--waiting; waiting.load() > 0;)
                std::this_thread::yield();

            // Each thread writes only its own slot, and the joins below order these writes before
            // the checks.
            seen[(size_t) i] = &BundledSampleLibrary::getShared();
        });

    for (auto& thread : threads)
        thread.join();

    for (const auto* library : seen)
        EXPECT_EQ (library, seen.front());

    // However many threads raced for it, the library was decoded once at most (none if an
    // earlier test of this process made it).
    EXPECT_EQ (seen.front()->getSamples().size(), (size_t) tandrel::bundledSampleCount);
    EXPECT_LE (BundledSampleLibrary::getNumSoundsDecoded() - decodedBefore, tandrel::bundledSampleCount);
}

TEST (SharedSampleLibrary, everySoundIsNormalisedAndNamed)
{
    const auto& samples = BundledSampleLibrary::getShared().getSamples();

    for (size_t i = 0; i < samples.size(); ++i)
    {
        const auto& sample = *samples[i];
        SCOPED_TRACE (tandrel::bundledSampleDefinitions[i].id);
        EXPECT_EQ (sample.id, juce::String (tandrel::bundledSampleDefinitions[i].id));
        EXPECT_EQ (sample.displayName, juce::String (tandrel::bundledSampleDefinitions[i].label));
        EXPECT_GT (sample.sampleRate, 0.0);

        float peak = 0.0f;
        for (int channel = 0; channel < sample.buffer.getNumChannels(); ++channel)
            peak = std::max (peak, sample.buffer.getMagnitude (channel, 0, sample.buffer.getNumSamples()));

        // The peak is taken over all channels, so a stereo sound is normalised by its louder
        // channel.
        EXPECT_NEAR (peak, BundledSampleLibrary::normalisedPeak, 1.0e-6f);
    }
}

TEST (SharedSampleLibrary, anUnreadableArchiveGivesEmptySoundsNotACrash)
{
    const char notAnArchive[] = "these bytes are not a zip file";
    // A library built from raw bytes is its own object, separate from the one getShared returns.
    const BundledSampleLibrary library (notAnArchive, sizeof (notAnArchive));

    ASSERT_EQ (library.getSamples().size(), (size_t) tandrel::bundledSampleCount);

    for (const auto& sample : library.getSamples())
    {
        // Every definition still gets an entry, with no frames but its id set, so indexing by
        // definition stays valid.
        EXPECT_EQ (sample->buffer.getNumSamples(), 0);
        EXPECT_FALSE (sample->id.isEmpty());
    }
}

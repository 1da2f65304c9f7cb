#include "realtime/AllocationCounter.h"
#include "engine/sound/BundledSampleLibrary.h"
#include "engine/sound/VoicePool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using tandrel::testing::ScopedAllocationCounter;
using S = tandrel::SubdivisionSound;

namespace
{
    /** Voices at 44.1 kHz playing the three roles, with an accent, a normal click and a ghost in every block. */
    struct SwapRig
    {
        tandrel::ClickSettings settings;
        tandrel::SampleBank bank { settings };
        tandrel::VoicePool voices { settings, bank };
        juce::AudioBuffer<float> buffer { 2, blockSize };
        tandrel::ScheduledEvents events {};
        uint32_t lastSlot = 0;
        long allocations = 0;
        long frees = 0;
        int voicesStarted = 0;

        static constexpr int blockSize = 256;

        SwapRig()
        {
            bank.useBundledSamples (tandrel::BundledSampleLibrary::getShared());
            voices.prepare (44100.0, 2, blockSize);
            const S sounds[] { S::accent, S::normal, S::ghost };

            for (int i = 0; i < 3; ++i)
                events[(size_t) i] = { i * 80, i, 0, sounds[i], true };
        }

        /** One block, counting what the audio thread allocates and frees in it. */
        void renderBlock()
        {
            tandrel::AudioRenderStats stats;
            ScopedAllocationCounter counter;
            voices.beginBlock (2, blockSize);
            voices.render (buffer, events, 3, lastSlot, stats);
            allocations += counter.getCount();
            frees += counter.getFreeCount();
            voicesStarted += stats.voicesStarted;
        }
    };
} // namespace

// Copies made for new pitches and sounds are swapped in between blocks while earlier copies ring on:
// the audio thread neither allocates nor frees, whether the swaps come between its blocks or at any
// moment from another thread.
TEST (RealTime, swappingInResampledSoundsNeitherAllocatesNorFreesOnTheAudioThread)
{
    auto custom = std::make_shared<tandrel::LoadedSample>();
    custom->buffer.setSize (1, 4000);
    for (int i = 0; i < 4000; ++i)
        custom->buffer.setSample (0, i, std::sin ((float) i * 0.05f) * (1.0f - (float) i / 4000.0f));
    custom->sampleRate = 22050.0;
    custom->measureAudibleFrames();

    {
        SCOPED_TRACE ("between blocks");
        SwapRig rig;
        rig.bank.setCustomSample (tandrel::SoundRole::ghost, custom);

        for (int block = 0; block < 600; ++block)
        {
            rig.renderBlock();

            if (block % 3 == 0)
            {
                rig.settings.setPitchSemitones ((size_t) (block % 2), (float) (block % 25) - 12.0f);
                rig.settings.setUseCustomSample (2, block % 4 == 0);
                rig.voices.getPlayableSounds().update();
            }
        }

        EXPECT_EQ (rig.allocations, 0);
        EXPECT_EQ (rig.frees, 0);
        EXPECT_EQ (rig.voicesStarted, 3 * 600);
    }

    {
        SCOPED_TRACE ("from another thread at any moment");
        SwapRig rig;
        rig.bank.setCustomSample (tandrel::SoundRole::ghost, custom);
        std::atomic<bool> done { false };
        std::atomic<int> swaps { 0 };

        std::thread messageThread ([&]
        {
            for (int step = 0; ! done.load(); ++step)
            {
                rig.settings.setPitchSemitones ((size_t) (step % 3), (float) (step % 25) - 12.0f);
                rig.settings.setUseCustomSample (2, step % 2 == 0);
                rig.voices.getPlayableSounds().update();
                swaps.fetch_add (1);
            }
        });

        // Enough blocks for the other thread to swap many times over, however the two are scheduled.
        for (int block = 0; block < 600 || swaps.load() < 50; ++block)
            rig.renderBlock();

        done.store (true);
        messageThread.join();

        EXPECT_EQ (rig.allocations, 0);
        EXPECT_EQ (rig.frees, 0);
    }
}

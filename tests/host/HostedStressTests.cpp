#include "HostedPlugin.h"
#include "support/RollingPlayHead.h"

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <random>

// The built VST3 under everything a host may do while it plays: automation in every block,
// parameters set at random, programs chosen, saved states restored, the plug-in prepared
// again and released, block sizes from 1 to 8192 and sample rates from 8 to 384 kHz. The
// output must stay finite and bounded throughout.

namespace
{
    constexpr double hostRates[] { 8000.0, 11025.0, 16000.0, 22050.0, 24000.0, 32000.0, 44100.0,
                                   48000.0, 88200.0, 96000.0, 192000.0, 384000.0 };
    constexpr int maximumBlockSize = 8192;
} // namespace

TEST (HostedVst3Stress, randomHostActionsWhileProcessingKeepTheOutputFiniteAndBounded)
{
    auto plugin = tandrel::hosttest::loadPlugin (tandrel::hosttest::Format::vst3, 48000.0, maximumBlockSize);
    ASSERT_NE (plugin, nullptr);

    std::mt19937 random (20261213);
    const auto chance = [&random] (int oneIn) { return std::uniform_int_distribution<int> (1, oneIn) (random) == 1; };
    const auto pick = [&random] (int low, int high) { return std::uniform_int_distribution<int> (low, high) (random); };
    const auto unit = [&random] { return std::uniform_real_distribution<float> (0.0f, 1.0f) (random); };

    auto& parameters = plugin->getParameters();
    tandrel::testing::RollingPlayHead playHead;
    plugin->setPlayHead (&playHead);
    plugin->prepareToPlay (playHead.getSampleRate(), maximumBlockSize);

    juce::AudioBuffer<float> buffer (2, maximumBlockSize);
    juce::MidiBuffer midi;
    std::vector<juce::MemoryBlock> savedStates;
    int preparations = 1, programs = 0, restores = 0, blocks = 0;
    // A VST3 host never sends more than the block size it prepared with.
    int preparedBlockSize = maximumBlockSize;
    int64_t samples = 0;
    float peak = 0.0f;

    // A host's input signal under the clicks: a quiet tone, so that the bound says the clicks stayed bounded.
    constexpr float inputLevel = 0.25f;

    while (blocks < 4000)
    {
        if (chance (400))
        {
            plugin->releaseResources();
            playHead.setSampleRate (hostRates[(size_t) pick (0, (int) std::size (hostRates) - 1)]);
            preparedBlockSize = chance (4) ? pick (1, 64) : pick (1, maximumBlockSize);
            plugin->prepareToPlay (playHead.getSampleRate(), preparedBlockSize);
            ++preparations;
        }

        if (chance (150))
        {
            plugin->setCurrentProgram (pick (0, plugin->getNumPrograms() - 1));
            ++programs;
        }

        if (chance (200))
        {
            juce::MemoryBlock state;
            plugin->getStateInformation (state);
            savedStates.push_back (state);
        }

        if (! savedStates.empty() && chance (250))
        {
            const auto& state = savedStates[(size_t) pick (0, (int) savedStates.size() - 1)];
            plugin->setStateInformation (state.getData(), (int) state.getSize());
            ++restores;
        }

        // Automation every block: one parameter moves, now and then all of them jump.
        const auto numToMove = chance (20) ? parameters.size() : 1;
        for (int i = 0; i < numToMove; ++i)
            parameters[pick (0, parameters.size() - 1)]->setValueNotifyingHost (unit());

        if (chance (100))
            playHead.setBpm (pick (20, 400));

        const auto numSamples = chance (10) ? pick (1, std::min (16, preparedBlockSize)) : pick (1, preparedBlockSize);
        buffer.setSize (2, numSamples, false, false, true);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (channel, i, inputLevel * (float) std::sin (0.01 * (double) (samples + i)));

        plugin->processBlock (buffer, midi);
        playHead.advance (numSamples);
        samples += numSamples;
        ++blocks;

        for (int channel = 0; channel < 2; ++channel)
        {
            for (int i = 0; i < numSamples; ++i)
            {
                const auto value = buffer.getSample (channel, i);
                ASSERT_TRUE (std::isfinite (value)) << "block " << blocks << " at " << playHead.getSampleRate() << " Hz, sample " << i;
                peak = std::max (peak, std::abs (value));
            }
        }

        // Sixteen voices at the loudest gain, plus the input, stay well below this.
        ASSERT_LT (peak, 40.0f) << "block " << blocks << " at " << playHead.getSampleRate() << " Hz";
    }

    plugin->releaseResources();
    plugin->setPlayHead (nullptr);

    // The run did what it claims.
    EXPECT_GT (preparations, 5);
    EXPECT_GT (programs, 10);
    EXPECT_GT (restores, 5);
    EXPECT_GT (peak, inputLevel) << "clicks sounded";
}

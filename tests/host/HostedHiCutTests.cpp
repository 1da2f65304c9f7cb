#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <random>

// The built binaries with nothing but the hi-cut automated while the default program plays, as a
// validator does it: a low-pass never makes a click louder, however the knob moves. The peak may
// exceed the louder of the clicks at any fixed hi-cut by a decibel at most.

namespace
{
using tandrel::hosttest::Format;

constexpr double sampleRate = 48000.0;
constexpr int blockLength = 480;             // 10 ms: the knob moves every other block
constexpr int blocksPerStep = 2;

/** Six seconds of 120 BPM; the hi-cut's normalised value for each 20 ms step. The output's peak. */
float playPeak (juce::AudioPluginInstance& plugin, juce::AudioProcessorParameter& hiCut,
                const std::function<float (int step)>& valueAt)
{
    tandrel::hosttest::SteadyPlayHead playHead (sampleRate, 120.0);
    plugin.setPlayHead (&playHead);
    plugin.setNonRealtime (true);
    plugin.prepareToPlay (sampleRate, blockLength);
    juce::AudioBuffer<float> buffer (2, blockLength);
    juce::MidiBuffer midi;
    float peak = 0.0f;

    for (int block = 0; block < (int) (6.0 * sampleRate) / blockLength; ++block)
    {
        if (block % blocksPerStep == 0)
            hiCut.setValueNotifyingHost (valueAt (block / blocksPerStep));

        buffer.clear();
        plugin.processBlock (buffer, midi);
        peak = std::max ({ peak, buffer.getMagnitude (0, 0, blockLength), buffer.getMagnitude (1, 0, blockLength) });
        playHead.sample += blockLength;
    }

    plugin.releaseResources();
    plugin.setPlayHead (nullptr);
    return peak;
}

class HostedHiCut : public testing::TestWithParam<Format> {};

TEST_P (HostedHiCut, automatingOnlyTheHiCutNeverRaisesTheClicksByMoreThanADecibel)
{
    auto plugin = tandrel::hosttest::loadPlugin (GetParam(), sampleRate, blockLength);
    ASSERT_NE (plugin, nullptr);
    tandrel::hosttest::chooseProgram (*plugin, "Tandrel Default");
    auto* hiCut = tandrel::hosttest::findParameter (*plugin, "Hi Cut");
    ASSERT_NE (hiCut, nullptr);

    auto reference = 0.0f;
    for (const auto value : { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f })
        reference = std::max (reference, playPeak (*plugin, *hiCut, [value] (int) { return value; }));

    ASSERT_GT (reference, 0.5f) << "the clicks sounded";

    struct Automation { const char* name; std::function<float (int)> valueAt; };
    const Automation automations[] {
        { "a random value every 20 ms", [] (int step)
          {
              std::mt19937 random ((uint32_t) step);
              return std::uniform_real_distribution<float> (0.0f, 1.0f) (random);
          } },
        { "bottom and top in turn", [] (int step) { return step % 2 == 0 ? 0.0f : 1.0f; } },
        { "sweeps up and down in 200 ms", [] (int step) { return std::abs ((float) (step % 20) - 10.0f) / 10.0f; } },
    };

    for (const auto& automation : automations)
    {
        SCOPED_TRACE (automation.name);
        const auto peak = playPeak (*plugin, *hiCut, automation.valueAt);
        EXPECT_LE (peak, reference * juce::Decibels::decibelsToGain (1.0f));
        RecordProperty (automation.name, juce::String (peak, 3).toStdString() + " against " + juce::String (reference, 3).toStdString());
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedHiCut, testing::Values (Format::vst3, Format::lv2),
                          [] (const testing::TestParamInfo<Format>& format) { return format.param == Format::vst3 ? "Vst3" : "Lv2"; });

} // namespace

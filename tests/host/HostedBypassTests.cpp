#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <random>

// The built binaries bypassed and switched back on while the host plays, as a musician does in a DAW
// and as validators do at random: every beat the plug-in is on for clicks on its sample, the first
// after each re-enable included, and a bypassed stretch is silent. VST3 bypass is the wrapper's own
// parameter; LV2 bypass is the lv2:enabled port, which JUCE's LV2 hosting shows as a "Bypass"
// parameter.

namespace
{
using tandrel::hosttest::Format;
using tandrel::hosttest::loudOnsets;
using tandrel::hosttest::SteadyPlayHead;

constexpr double sampleRate = 48000.0;
constexpr int maxBlock = 512;
constexpr double samplesPerBeat = sampleRate / 2.0;   // 120 BPM in 4/4

/** A stretch of the run during which the plug-in was on: [from, to). */
struct OnStretch
{
    int64_t from, to;
};

struct BypassRun
{
    std::vector<float> output;
    std::vector<OnStretch> on;
    int toggles = 0;
};

/** Plays seconds of audio in blocks of random length, bypassing and re-enabling the plug-in at random
    block starts about every three seconds (between half a second and five and a half). */
BypassRun playWithRandomBypass (juce::AudioPluginInstance& plugin, juce::AudioProcessorParameter& bypass,
                                double seconds, uint32_t seed)
{
    std::mt19937 random (seed);
    std::uniform_int_distribution<int> blockLength (1, maxBlock);
    std::uniform_int_distribution<int64_t> toggleAfter ((int64_t) (0.5 * sampleRate), (int64_t) (5.5 * sampleRate));

    SteadyPlayHead playHead (sampleRate, 120.0);
    plugin.setPlayHead (&playHead);
    plugin.setNonRealtime (true);
    plugin.prepareToPlay (sampleRate, maxBlock);
    bypass.setValueNotifyingHost (0.0f);

    BypassRun run;
    const auto total = (int64_t) (seconds * sampleRate);
    run.output.reserve ((size_t) total);
    juce::AudioBuffer<float> buffer (2, maxBlock);
    juce::MidiBuffer midi;
    auto bypassed = false;
    auto nextToggle = toggleAfter (random);
    run.on.push_back ({ 0, total });

    while (playHead.sample < total)
    {
        if (playHead.sample >= nextToggle)
        {
            bypassed = ! bypassed;
            bypass.setValueNotifyingHost (bypassed ? 1.0f : 0.0f);
            ++run.toggles;
            nextToggle = playHead.sample + toggleAfter (random);

            if (bypassed)
                run.on.back().to = playHead.sample;
            else
                run.on.push_back ({ playHead.sample, total });
        }

        const auto n = (int) std::min<int64_t> (blockLength (random), total - playHead.sample);
        buffer.setSize (2, n, false, false, true);
        buffer.clear();
        plugin.processBlock (buffer, midi);
        run.output.insert (run.output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
        playHead.sample += n;
    }

    plugin.releaseResources();
    plugin.setPlayHead (nullptr);
    return run;
}

class HostedBypass : public testing::TestWithParam<Format>
{
protected:
    void SetUp() override
    {
        plugin = tandrel::hosttest::loadPlugin (GetParam(), sampleRate, maxBlock);
        ASSERT_NE (plugin, nullptr);
        tandrel::hosttest::chooseProgram (*plugin, "Tandrel Default");   // an accent or normal click on every beat

        bypass = plugin->getBypassParameter();
        if (bypass == nullptr)
            bypass = tandrel::hosttest::findParameter (*plugin, "Bypass");

        ASSERT_NE (bypass, nullptr) << "the host offers no bypass";
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::AudioProcessorParameter* bypass = nullptr;
};

TEST_P (HostedBypass, everyBeatWhileOnClicksOnItsSampleAndABypassedStretchIsSilent)
{
    // A click cut off by a bypass within its first samples may not reach the onset detector's level.
    constexpr int64_t cutShort = 64;
    const auto run = playWithRandomBypass (*plugin, *bypass, 300.0, 30);
    ASSERT_GE (run.toggles, 80);
    RecordProperty ("toggles", run.toggles);

    std::vector<int64_t> expected, mayBeMissing;

    for (const auto& stretch : run.on)
    {
        for (auto beat = (int64_t) std::ceil ((double) stretch.from / samplesPerBeat); ; ++beat)
        {
            const auto at = (int64_t) std::llround ((double) beat * samplesPerBeat);

            if (at >= stretch.to)
                break;

            (at + cutShort < stretch.to ? expected : mayBeMissing).push_back (at);
        }
    }

    auto onsets = loudOnsets (run.output);
    onsets.erase (std::remove_if (onsets.begin(), onsets.end(), [&] (int64_t onset)
    {
        return std::any_of (mayBeMissing.begin(), mayBeMissing.end(), [onset] (int64_t at) { return onset >= at - 1 && onset <= at + 6; });
    }), onsets.end());

    // The first beat of each stretch, by itself: the one a musician waits for.
    size_t nextOnset = 0;

    for (const auto& stretch : run.on)
    {
        const auto first = std::find_if (expected.begin(), expected.end(), [&] (int64_t at) { return at >= stretch.from; });

        if (first == expected.end() || *first >= stretch.to)
            continue;

        while (nextOnset < onsets.size() && onsets[nextOnset] < *first - 1)
            ++nextOnset;

        ASSERT_TRUE (nextOnset < onsets.size() && onsets[nextOnset] <= *first + 6)
            << "on again at sample " << stretch.from << ": the next beat, at " << *first << ", did not click there; the next click is at "
            << (nextOnset < onsets.size() ? onsets[nextOnset] : -1);
    }

    ASSERT_EQ (onsets.size(), expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_GE (onsets[i], expected[i] - 1) << "beat at " << expected[i];
        EXPECT_LE (onsets[i], expected[i] + 6) << "beat at " << expected[i];
    }

    // Bypassed, the plug-in passes its silent input through.
    for (size_t s = 0; s + 1 < run.on.size(); ++s)
        for (auto i = run.on[s].to; i < run.on[s + 1].from; ++i)
            ASSERT_EQ (run.output[(size_t) i], 0.0f) << "sample " << i << ", bypassed";
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedBypass, testing::Values (Format::vst3, Format::lv2),
                          [] (const testing::TestParamInfo<Format>& format) { return format.param == Format::vst3 ? "Vst3" : "Lv2"; });

} // namespace

#include "HostedPlugin.h"
#include "support/PollUntil.h"

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

// The built VST3 (and LV2), hosted through JUCE's hosting classes: a scripted play head plays what DAWs do
// (tempo, meter, loops, relocations, tempo changes, stops, odd bar starts) and every accent or
// normal click in the output must start on the sample the host's beat grid gives.

namespace juce
{
    // JUCE's own step of its message loop; the test has no loop of its own to run.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int maxBlock = 512;

using tandrel::hosttest::findParameter;

std::unique_ptr<juce::AudioPluginInstance> loadVst3() { return tandrel::hosttest::loadPlugin (tandrel::hosttest::Format::vst3, sampleRate, maxBlock); }

/** JUCE's VST3 host learns of parameter changes the plug-in makes itself (a program, a
    restored state) through the message loop, as a DAW does: runs it until the condition holds. */
template <typename Condition>
bool letTheHostCatchUp (Condition&& condition)
{
    return tandrel::testing::pollUntil ([&]
    {
        while (juce::dispatchNextMessageOnSystemQueue (true)) {}
        return condition();
    });
}


/** Selects a program and waits until the plug-in has announced its new values to the host.
    The plug-in announces them from its own message thread, which JUCE's VST3 wrapper runs
    beside the test's: a value the test set before the announcement arrived would be sent back
    to the plug-in as the program's. */
void selectProgramAndWaitForItsAnnouncement (juce::AudioPluginInstance& plugin, int program)
{
    struct AnnouncedParameters : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
        {
            const std::lock_guard<std::mutex> guard (lock);
            indices.insert (index);
        }

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        bool includes (const std::set<int>& expected) const
        {
            const std::lock_guard<std::mutex> guard (lock);
            return std::includes (indices.begin(), indices.end(), expected.begin(), expected.end());
        }

        mutable std::mutex lock;
        std::set<int> indices;
    } announced;

    const auto& parameters = plugin.getParameters();
    std::vector<float> before;

    for (auto* parameter : parameters)
        before.push_back (parameter->getValue());

    plugin.addListener (&announced);
    plugin.setCurrentProgram (program);

    // The values the program changes are the ones it announces.
    std::set<int> changed;

    for (int i = 0; i < parameters.size(); ++i)
        if (parameters[i]->getValue() != before[(size_t) i])
            changed.insert (i);

    EXPECT_TRUE (letTheHostCatchUp ([&] { return announced.includes (changed); }));
    plugin.removeListener (&announced);
}

//==============================================================================
/** What the host reports for one block. */
struct HostBlock
{
    int numSamples = maxBlock;
    double ppq = 0.0;
    double bpm = 120.0;
    int numerator = 4, denominator = 4;
    bool playing = true;
    std::optional<double> lastBarStart;
    int64_t timeInSamples = 0;
};

class ScriptedPlayHead : public juce::AudioPlayHead
{
public:
    HostBlock block;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (block.bpm);
        info.setTimeSignature (TimeSignature { block.numerator, block.denominator });
        info.setPpqPosition (block.ppq);
        info.setTimeInSamples (block.timeInSamples);
        info.setTimeInSeconds ((double) block.timeInSamples / sampleRate);
        info.setIsPlaying (block.playing);

        if (block.lastBarStart)
            info.setPpqPositionOfLastBarStart (*block.lastBarStart);

        return info;
    }
};

struct Meter
{
    double bpm = 120.0;
    int numerator = 4, denominator = 4;
    /** Ardour 7's VST3 bar start: one bar late (4 for the first bar of 4/4). */
    bool barStartOneBarLate = false;

    double barLength() const { return numerator * 4.0 / denominator; }
    double beatLength() const { return 4.0 / denominator; }
    double samplesPerQuarter() const { return sampleRate * 60.0 / bpm; }
};

/** A host session: blocks to play and the clicks they must produce. */
class Scenario
{
public:
    /** Plays from one position to another in blocks of up to 512, the last one cut at the end,
        as hosts cut blocks at loop ends and tempo changes. */
    void play (double fromPpq, double toPpq, const Meter& meter)
    {
        const auto startSample = length;
        const auto total = (int64_t) std::llround ((toPpq - fromPpq) * meter.samplesPerQuarter());

        for (int64_t done = 0; done < total;)
        {
            HostBlock block;
            block.numSamples = (int) std::min<int64_t> (maxBlock, total - done);
            block.ppq = fromPpq + (double) done / meter.samplesPerQuarter();
            block.bpm = meter.bpm;
            block.numerator = meter.numerator;
            block.denominator = meter.denominator;
            block.timeInSamples = (int64_t) std::llround (fromPpq * meter.samplesPerQuarter()) + done;
            block.lastBarStart = std::floor (block.ppq / meter.barLength() + 1.0e-9) * meter.barLength()
                               + (meter.barStartOneBarLate ? meter.barLength() : 0.0);
            blocks.push_back (block);
            done += block.numSamples;
        }

        // Every beat in [from, to) clicks, where the tempo puts it after this stretch's start.
        for (auto beat = std::ceil (fromPpq / meter.beatLength() - 1.0e-9) * meter.beatLength(); beat < toPpq - 1.0e-9;
             beat += meter.beatLength())
            expected.push_back (startSample + (int64_t) std::floor ((beat - fromPpq) * meter.samplesPerQuarter() + 1.0e-6));

        length += total;
    }

    /** The host stops: silent blocks at a standing position. */
    void stop (int numBlocks, double atPpq)
    {
        for (int i = 0; i < numBlocks; ++i)
        {
            HostBlock block;
            block.ppq = atPpq;
            block.playing = false;
            blocks.push_back (block);
        }

        length += (int64_t) numBlocks * maxBlock;
    }

    std::vector<HostBlock> blocks;
    std::vector<int64_t> expected;
    int64_t length = 0;
};

/** Channel 0 of the plug-in's output over a silent input. */
std::vector<float> run (juce::AudioPluginInstance& plugin, const Scenario& scenario)
{
    ScriptedPlayHead playHead;
    plugin.setPlayHead (&playHead);
    plugin.setNonRealtime (true);
    plugin.prepareToPlay (sampleRate, maxBlock);

    juce::AudioBuffer<float> buffer (2, maxBlock);
    juce::MidiBuffer midi;
    std::vector<float> output;

    for (const auto& block : scenario.blocks)
    {
        playHead.block = block;
        buffer.setSize (2, block.numSamples, false, false, true);
        buffer.clear();
        plugin.processBlock (buffer, midi);
        output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block.numSamples);
    }

    plugin.releaseResources();
    plugin.setPlayHead (nullptr);
    return output;
}

/** Starts of the accent and normal clicks; ghost clicks (peaks near 0.07) are left out. */
std::vector<int64_t> loudOnsets (const std::vector<float>& samples)
{
    constexpr float threshold = 1.0e-3f, loud = 0.2f;
    constexpr int quiet = 64;
    std::vector<std::pair<int64_t, float>> bursts;
    int64_t lastLoud = -quiet - 1;

    for (size_t i = 0; i < samples.size(); ++i)
    {
        const auto magnitude = std::abs (samples[i]);

        if (magnitude > threshold)
        {
            if ((int64_t) i - lastLoud > quiet)
                bursts.push_back ({ (int64_t) i, 0.0f });

            bursts.back().second = std::max (bursts.back().second, magnitude);
            lastLoud = (int64_t) i;
        }
    }

    std::vector<int64_t> onsets;
    for (const auto& [start, peak] : bursts)
        if (peak > loud)
            onsets.push_back (start);

    return onsets;
}

/** The built-in sounds rise from zero: a click is found up to a few samples after its start. */
void expectClicksAt (const std::vector<float>& output, std::vector<int64_t> expected)
{
    std::sort (expected.begin(), expected.end());
    const auto onsets = loudOnsets (output);

    juce::String found;
    for (auto onset : onsets)
        found << juce::String (onset) << " ";

    ASSERT_EQ (onsets.size(), expected.size()) << "clicks found at " << found;

    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_GE (onsets[i], expected[i] - 1) << "click " << i << "; found at " << found;
        EXPECT_LE (onsets[i], expected[i] + 6) << "click " << i << "; found at " << found;
    }
}

class HostedVst3Transport : public testing::Test
{
protected:
    void SetUp() override
    {
        plugin = loadVst3();
        ASSERT_NE (plugin, nullptr);
        // "Tandrel Default": an accent or normal click on every beat. Its announcement is in,
        // so that a test's own program change is the only one on its way.
        selectProgramAndWaitForItsAnnouncement (*plugin, 0);
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

//==============================================================================
struct SteadyCase
{
    const char* name;
    Meter meter;
    double fromPpq, toPpq;
};

class HostedVst3SteadyPlayback : public HostedVst3Transport, public testing::WithParamInterface<SteadyCase> {};

TEST_P (HostedVst3SteadyPlayback, clicksOnEveryBeat)
{
    Scenario scenario;
    scenario.play (GetParam().fromPpq, GetParam().toPpq, GetParam().meter);
    expectClicksAt (run (*plugin, scenario), scenario.expected);
}

const SteadyCase steadyCases[] {
    { "FourFourAt120FromTheStart",          { 120.0, 4, 4, false }, 0.0, 8.0 },
    { "ArdoursBarStartOneBarLate",          { 120.0, 4, 4, true },  0.0, 8.0 },
    { "ArdoursBarStartMidSong",             { 133.0, 4, 4, true },  9.3, 17.0 },
    { "ThreeFourAt97FromMidBar",            { 97.0, 3, 4, false },  4.4, 12.0 },
    { "SixEightAt90",                       { 90.0, 6, 8, false },  0.0, 6.0 },
    { "TwoTwoAt70",                         { 70.0, 2, 2, false },  0.0, 8.0 },
};

INSTANTIATE_TEST_SUITE_P (Meters, HostedVst3SteadyPlayback, testing::ValuesIn (steadyCases),
                          [] (const testing::TestParamInfo<SteadyCase>& param) { return std::string (param.param.name); });

TEST_F (HostedVst3Transport, aLoopWhoseEndFallsInsideABlockReanchorsOnItsStart)
{
    const Meter meter;
    Scenario scenario;
    scenario.play (0.0, 7.0, meter);      // ends 168000 samples in: not on a 512 boundary
    scenario.play (2.0, 7.0, meter);      // back to the loop start
    scenario.play (2.0, 5.5, meter);
    expectClicksAt (run (*plugin, scenario), scenario.expected);
}

TEST_F (HostedVst3Transport, aRelocationForwardAndBackKeepsTheGrid)
{
    const Meter meter { 128.0, 4, 4, false };
    Scenario scenario;
    scenario.play (0.0, 3.3, meter);
    scenario.play (10.75, 14.0, meter);   // the user clicks ahead in the timeline
    scenario.play (1.2, 4.0, meter);      // and back
    expectClicksAt (run (*plugin, scenario), scenario.expected);
}

TEST_F (HostedVst3Transport, aTempoAndMeterChangeAtABarLineMovesTheClicks)
{
    Scenario scenario;
    scenario.play (0.0, 8.0, Meter { 120.0, 4, 4, false });
    scenario.play (8.0, 14.0, Meter { 90.0, 3, 4, false });
    expectClicksAt (run (*plugin, scenario), scenario.expected);
}

TEST_F (HostedVst3Transport, stoppingSilencesTheVeryNextBlock)
{
    Scenario scenario;
    scenario.play (0.0, 1.02, Meter {});  // the second beat's click has just begun
    const auto stoppedFrom = scenario.length;
    scenario.stop (20, 1.02);
    scenario.play (4.0, 6.0, Meter {});    // and plays again from bar 2

    const auto output = run (*plugin, scenario);
    expectClicksAt (output, scenario.expected);

    for (auto i = stoppedFrom; i < stoppedFrom + 20 * maxBlock; ++i)
        ASSERT_EQ (output[(size_t) i], 0.0f) << "sample " << i << " after the stop";
}

//==============================================================================
TEST_F (HostedVst3Transport, offersTheTwelveFactoryPresetsAsPrograms)
{
    const char* names[] { "Tandrel Default", "Cowbell Fun Swing", "Neon Shuffle", "Tight Funk Tick", "Late-Night Hip Hop",
                          "Disco Bell Bounce", "Micro House Pulse", "Wood & Glass", "Broken Beat Sparks", "Marching Tambo",
                          "Tandrel Percussion", "Blue Ghost Parade" };

    ASSERT_EQ (plugin->getNumPrograms(), 12);

    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (plugin->getProgramName (i), names[i]);

    plugin->setCurrentProgram (4);
    EXPECT_EQ (plugin->getCurrentProgram(), 4);
}

// JUCE 7.0.5's VST3 wrapper drops the plug-in's parameter notifications while the host is
// inside its program-change call; the processor announces the values again afterwards.
TEST_F (HostedVst3Transport, aProgramChangeShowsItsVolumesInTheHost)
{
    auto* normal = findParameter (*plugin, "Normal Volume");
    ASSERT_NE (normal, nullptr);

    plugin->setCurrentProgram (4);   // "Late-Night Hip Hop": normal volume 74
    const auto shownText = [&] { return normal->getText (normal->getValue(), 100); };
    letTheHostCatchUp ([&] { return shownText() == "74 %"; });
    EXPECT_EQ (shownText(), "74 %");
}

struct RenderedProgram
{
    int program;
    double bpm;
};

/** The same two bars rendered by tandrel-render, which drives the processor class directly. */
std::vector<float> renderWithTheProcessor (const RenderedProgram& c, const juce::File& file)
{
    juce::ChildProcess renderer;
    const juce::StringArray command { TANDREL_RENDER_EXECUTABLE, "--preset", juce::String (c.program + 1),
                                      "--tempo", juce::String (c.bpm), "--bars", "2", "--tail", "0",
                                      "--sample-rate", "48000", "--bit-depth", "32", "--block-size", "512",
                                      "--quiet", "--force", file.getFullPathName() };

    if (! renderer.start (command) || ! renderer.waitForProcessToFinish (60000) || renderer.getExitCode() != 0)
        return {};

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));

    if (reader == nullptr)
        return {};

    juce::AudioBuffer<float> audio (2, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return { audio.getReadPointer (0), audio.getReadPointer (0) + audio.getNumSamples() };
}

TEST_F (HostedVst3Transport, everyProgramTestedPlaysWhatTheProcessorPlays)
{
    // Swing, late and early pockets, three- and four-slot beats, a pitched ghost.
    const RenderedProgram cases[] { { 1, 120.0 }, { 3, 96.0 }, { 4, 88.0 }, { 8, 120.0 }, { 11, 140.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (plugin->getProgramName (c.program));
        plugin->setCurrentProgram (c.program);

        Scenario scenario;
        scenario.play (0.0, 8.0, Meter { c.bpm, 4, 4, false });
        const auto hosted = run (*plugin, scenario);

        juce::TemporaryFile file (".wav");
        const auto rendered = renderWithTheProcessor (c, file.getFile());

        // The two round the end of the last bar to a sample differently.
        ASSERT_NEAR ((double) hosted.size(), (double) rendered.size(), 1.0);
        EXPECT_FALSE (loudOnsets (hosted).empty());

        size_t differing = 0;
        for (size_t i = 0; i < std::min (hosted.size(), rendered.size()); ++i)
            if (std::abs (hosted[i] - rendered[i]) > 1.0e-6f)
                ++differing;

        EXPECT_EQ (differing, 0u);
    }
}

TEST_F (HostedVst3Transport, hostParametersMuteAndSilenceTheClicks)
{
    Scenario scenario;
    scenario.play (0.0, 8.0, Meter {});

    auto* accentMute = findParameter (*plugin, "Accent Mute");
    auto* master = findParameter (*plugin, "Master Volume");
    ASSERT_NE (accentMute, nullptr);
    ASSERT_NE (master, nullptr);

    // Muting the accent leaves the normal clicks on beats 2, 3 and 4 of each bar.
    accentMute->setValueNotifyingHost (1.0f);
    std::vector<int64_t> withoutDownbeats;
    for (auto sample : scenario.expected)
        if (sample % 96000 != 0)
            withoutDownbeats.push_back (sample);

    expectClicksAt (run (*plugin, scenario), withoutDownbeats);

    accentMute->setValueNotifyingHost (0.0f);
    master->setValueNotifyingHost (0.0f);    // -100 dB
    EXPECT_EQ (master->getText (master->getValue(), 100), juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92\xe2\x88\x9e dB")));

    const auto silent = run (*plugin, scenario);
    EXPECT_TRUE (std::all_of (silent.begin(), silent.end(), [] (float s) { return s == 0.0f; }));
}

TEST_F (HostedVst3Transport, aSavedStateRestoresIntoANewInstanceAndPlaysTheSame)
{
    selectProgramAndWaitForItsAnnouncement (*plugin, 2);
    findParameter (*plugin, "Ghost Volume")->setValueNotifyingHost (0.9f);
    findParameter (*plugin, "Hi Cut")->setValueNotifyingHost (0.5f);

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    auto restored = loadVst3();
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (state.getData(), (int) state.getSize());

    // The restored instance saves exactly what it was given.
    juce::MemoryBlock resaved;
    restored->getStateInformation (resaved);
    EXPECT_EQ (resaved, state);

    Scenario scenario;
    scenario.play (0.0, 8.0, Meter { 104.0, 4, 4, false });
    const auto before = run (*plugin, scenario);
    const auto after = run (*restored, scenario);

    ASSERT_EQ (before.size(), after.size());
    EXPECT_FALSE (loudOnsets (before).empty());
    EXPECT_EQ (before, after);
}
} // namespace

//==============================================================================
// The LV2 bundle through JUCE's LV2 hosting, which sends a time:Position (with time:beat) in
// every block: its events pass through our LV2 entry along with the host's parameter
// messages, and its state interface is reached through the entry too.
namespace
{
std::unique_ptr<juce::AudioPluginInstance> loadLv2() { return tandrel::hosttest::loadPlugin (tandrel::hosttest::Format::lv2, sampleRate, maxBlock); }

TEST (HostedLv2Transport, clicksOnTheBeatsFollowsParametersAndKeepsItsState)
{
    auto plugin = loadLv2();
    ASSERT_NE (plugin, nullptr);

    Scenario scenario;
    scenario.play (0.0, 6.0, Meter {});
    scenario.play (1.5, 5.0, Meter {});   // a relocation back
    expectClicksAt (run (*plugin, scenario), scenario.expected);

    // A parameter the host sets reaches the plug-in as a patch:Set message.
    auto* accentMute = findParameter (*plugin, "Accent Mute");
    ASSERT_NE (accentMute, nullptr);
    accentMute->setValueNotifyingHost (1.0f);

    std::vector<int64_t> withoutDownbeats;
    for (auto sample : scenario.expected)
        if (sample != 0 && sample != 96000 && sample != 144000 + 60000)
            withoutDownbeats.push_back (sample);

    const auto muted = run (*plugin, scenario);
    expectClicksAt (muted, withoutDownbeats);

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    auto restored = loadLv2();
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (run (*restored, scenario), muted);
}
} // namespace

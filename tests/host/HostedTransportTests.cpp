#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <optional>
#include <string>

// The built VST3 (and LV2), hosted through JUCE's hosting classes: a scripted play head plays what DAWs do
// (tempo, meter, loops, relocations, tempo changes, stops, odd bar starts) and every accent or
// normal click in the output must start on the sample the host's beat grid gives.

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int maxBlock = 512;

using tandrel::hosttest::findParameter;
using tandrel::hosttest::loudOnsets;

std::unique_ptr<juce::AudioPluginInstance> loadVst3() { return tandrel::hosttest::loadPlugin (tandrel::hosttest::Format::vst3, sampleRate, maxBlock); }

/** The plug-in's own saved state, unwrapped from the VST3 host's: its component's bytes. */
std::string processorStateOf (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    const auto hostState = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());

    if (hostState == nullptr || hostState->getChildByName ("IComponent") == nullptr)
        return {};

    juce::MemoryBlock component;
    component.fromBase64Encoding (hostState->getChildByName ("IComponent")->getAllSubText());
    return { static_cast<const char*> (component.getData()), component.getSize() };
}

/** A number attribute of the saved state document; NaN when it is missing. */
double savedNumber (const std::string& state, const std::string& attribute)
{
    const auto at = state.find (attribute + "=\"");
    return at == std::string::npos ? std::nan ("") : std::atof (state.c_str() + at + attribute.size() + 2);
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
        plugin->setCurrentProgram (0);   // "Tandrel Default": an accent or normal click on every beat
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

// A program chosen in the host holds: the host shows its volumes as soon as the choice returns,
// and the blocks that follow neither play nor report the previous program's values. The host's
// message loop is never run here, so nothing can arrive late to set things right.
TEST_F (HostedVst3Transport, aChosenProgramHoldsInTheNextBlocksAndInTheHostsView)
{
    // Normal and ghost volumes of the twelve presets, chosen in an order where each differs from the last.
    struct Program { int index; const char* normal; const char* ghost; };
    const Program programs[] { { 1, "76 %", "36 %" }, { 3, "78 %", "26 %" }, { 4, "74 %", "34 %" }, { 8, "74 %", "32 %" },
                               { 11, "70 %", "46 %" }, { 6, "64 %", "22 %" }, { 2, "72 %", "42 %" }, { 9, "80 %", "30 %" },
                               { 0, "70 %", "30 %" }, { 5, "76 %", "34 %" }, { 7, "72 %", "28 %" }, { 10, "74 %", "38 %" } };

    auto* normal = findParameter (*plugin, "Normal Volume");
    auto* ghost = findParameter (*plugin, "Ghost Volume");
    ASSERT_NE (normal, nullptr);
    ASSERT_NE (ghost, nullptr);

    ScriptedPlayHead playHead;
    plugin->setPlayHead (&playHead);
    plugin->prepareToPlay (sampleRate, maxBlock);
    juce::AudioBuffer<float> buffer (2, maxBlock);
    juce::MidiBuffer midi;

    for (int round = 0; round < 2; ++round)
    {
        for (const auto& program : programs)
        {
            SCOPED_TRACE (plugin->getProgramName (program.index));
            plugin->setCurrentProgram (program.index);
            EXPECT_EQ (normal->getText (normal->getValue(), 100), program.normal);
            EXPECT_EQ (ghost->getText (ghost->getValue(), 100), program.ghost);

            for (int block = 0; block < 4; ++block)
            {
                buffer.clear();
                plugin->processBlock (buffer, midi);
                playHead.block.ppq += maxBlock / (sampleRate * 60.0 / playHead.block.bpm);
            }

            EXPECT_EQ (normal->getText (normal->getValue(), 100), program.normal);
            EXPECT_EQ (ghost->getText (ghost->getValue(), 100), program.ghost);

            // What the processor plays is what it saves: the same volumes.
            const auto saved = processorStateOf (*plugin);
            EXPECT_EQ (juce::roundToInt (savedNumber (saved, "normalVolumePercent")), juce::String (program.normal).getIntValue());
            EXPECT_EQ (juce::roundToInt (savedNumber (saved, "ghostVolumePercent")), juce::String (program.ghost).getIntValue());
        }
    }

    plugin->releaseResources();
    plugin->setPlayHead (nullptr);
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
    // The factory programs that play a role at another pitch.
    const juce::StringArray pitchedPrograms { "Late-Night Hip Hop", "Blue Ghost Parade" };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (plugin->getProgramName (c.program));
        plugin->setCurrentProgram (c.program);

        Scenario scenario;
        scenario.play (0.0, 8.0, Meter { c.bpm, 4, 4, false });

        // A VST3 program change reaches the plug-in with its next block; the sounds for the
        // program's pitches are then made when it is prepared again, as a host's next start does.
        run (*plugin, scenario);
        const auto hosted = run (*plugin, scenario);

        juce::TemporaryFile file (".wav");
        const auto rendered = renderWithTheProcessor (c, file.getFile());

        // An early pocket gives the rendered file a lead-in of the pocket's length, so that the
        // first downbeat sounds; a host cannot play before its zero. Past the lead-in the two
        // round the end of the last bar to a sample differently.
        const auto leadIn = rendered.size() > hosted.size() + 1 ? rendered.size() - hosted.size() : size_t { 0 };
        ASSERT_LE (leadIn, size_t { 4800 });   // at most the 100 ms of the earliest pocket
        ASSERT_NEAR ((double) hosted.size(), (double) (rendered.size() - leadIn), 1.0);
        EXPECT_FALSE (loudOnsets (hosted).empty());

        // With a lead-in the host never plays the early first downbeat, which rings into the
        // first bar, and it plays the early downbeat of the bar after the last, which the render
        // leaves out: the two then agree from the second bar to a lead-in before the end.
        // A pitched sound is resampled for the hosted plug-in off its audio thread, which this
        // host never lets run between its blocks: there the clicks are compared, not the samples.
        const auto barSamples = (size_t) std::lround (4.0 * 60.0 / c.bpm * 48000.0);
        const auto firstCompared = leadIn > 0 ? barSamples : size_t { 0 };
        const auto endCompared = std::min (hosted.size(), rendered.size() - leadIn) - leadIn;

        if (pitchedPrograms.contains (plugin->getProgramName (c.program)))
        {
            const std::vector<float> renderedAsHosted (rendered.begin() + (std::ptrdiff_t) leadIn, rendered.end());
            auto hostedOnsets = loudOnsets (std::vector<float> (hosted.begin() + (std::ptrdiff_t) firstCompared, hosted.begin() + (std::ptrdiff_t) endCompared));
            auto renderedOnsets = loudOnsets (std::vector<float> (renderedAsHosted.begin() + (std::ptrdiff_t) firstCompared, renderedAsHosted.begin() + (std::ptrdiff_t) endCompared));
            // The two readings of the sound rise a hair differently: a click is found within a sample.
            ASSERT_EQ (hostedOnsets.size(), renderedOnsets.size());
            for (size_t i = 0; i < hostedOnsets.size(); ++i)
                EXPECT_NEAR ((double) hostedOnsets[i], (double) renderedOnsets[i], 1.0) << "click " << i;
            continue;
        }

        size_t differing = 0;
        for (size_t i = firstCompared; i < endCompared; ++i)
            if (std::abs (hosted[i] - rendered[i + leadIn]) > 1.0e-6f)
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
    plugin->setCurrentProgram (2);
    tandrel::hosttest::letTheHostTakeInThePluginsValues (*plugin);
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

    // A parameter the host sets in its control port reaches the plug-in as a patch:Set
    // message. JUCE's LV2 host writes the port only in its next block, and its prepareToPlay
    // starts a new instance from the ports' values: so the value is set while playing.
    auto* accentMute = findParameter (*plugin, "Accent Mute");
    ASSERT_NE (accentMute, nullptr);
    {
        plugin->prepareToPlay (sampleRate, maxBlock);
        accentMute->setValueNotifyingHost (1.0f);
        juce::AudioBuffer<float> block (2, maxBlock);
        juce::MidiBuffer midi;
        block.clear();
        plugin->processBlock (block, midi);
        plugin->releaseResources();
    }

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

// Plays a built plug-in the way a DAW does, through JUCE's hosting classes, with the phases
// bench/callgrind_per_frame.sh measures under callgrind kept apart: the host's scan of the
// bundle, creating the first instance, creating a second one, and the blocks (one dump of the
// counters each); it also prints how long creating each instance took. The host's
// call into the plug-in is the function hostCallsPlugin, so its inclusive cost is the host's
// whole call and nothing of this program's own loop.
//
//   tandrel_callgrind_host vst3 <bundle.vst3> [seconds]
//   tandrel_callgrind_host lv2 <bundle.lv2> <plugin uri> [seconds]
//
// 48 kHz, 64-frame blocks, 120 BPM in 4/4, the plug-in's default state.

#include "support/RollingPlayHead.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <valgrind/callgrind.h>

#include <cmath>
#include <iostream>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 64;
constexpr double tempo = 120.0;

std::unique_ptr<juce::PluginDescription> findPlugin (juce::AudioPluginFormatManager& formats, const juce::String& formatName,
                                                     const juce::String& bundle, const juce::String& uri)
{
    for (int i = 0; i < formats.getNumFormats(); ++i)
    {
        auto* format = formats.getFormat (i);

        if (format->getName() != formatName)
            continue;

        if (formatName == "LV2")
            format->searchPathsForPlugins (juce::FileSearchPath (juce::File (bundle).getParentDirectory().getFullPathName()), false, true);

        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile (found, formatName == "LV2" ? uri : bundle);

        if (! found.isEmpty())
            return std::make_unique<juce::PluginDescription> (*found.getFirst());
    }

    return {};
}

// Kept out of line so that callgrind sees each phase as a function of its own.
__attribute__ ((noinline)) std::unique_ptr<juce::AudioPluginInstance> createInstance (juce::AudioPluginFormatManager& formats,
                                                                                      const juce::PluginDescription& description)
{
    juce::String error;
    auto instance = formats.createPluginInstance (description, sampleRate, blockSize, error);

    if (instance == nullptr)
        std::cerr << "cannot create the plug-in: " << error << "\n";

    return instance;
}

__attribute__ ((noinline)) void hostCallsPlugin (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    plugin.processBlock (buffer, midi);
}

std::unique_ptr<juce::AudioPluginInstance> createMeasured (juce::AudioPluginFormatManager& formats,
                                                           const juce::PluginDescription& description, const char* phase,
                                                           double& milliseconds)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    CALLGRIND_TOGGLE_COLLECT;
    auto instance = createInstance (formats, description);
    CALLGRIND_TOGGLE_COLLECT;
    milliseconds = juce::Time::getMillisecondCounterHiRes() - start;
    CALLGRIND_DUMP_STATS_AT (phase);
    return instance;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;

    const juce::String formatName = argc > 1 && juce::String (argv[1]) == "lv2" ? "LV2" : "VST3";
    const auto isLv2 = formatName == "LV2";

    if (argc < (isLv2 ? 4 : 3))
    {
        std::cerr << "usage: " << argv[0] << " vst3 <bundle.vst3> [seconds] | lv2 <bundle.lv2> <uri> [seconds]\n";
        return 2;
    }

    const juce::String bundle (argv[2]);
    const juce::String uri (isLv2 ? argv[3] : "");
    const auto secondsArgument = isLv2 ? 4 : 3;
    const auto seconds = argc > secondsArgument ? juce::String (argv[secondsArgument]).getDoubleValue() : 10.0;

    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    // A VST3 scan creates an instance of its own: the first instance of the process.
    CALLGRIND_TOGGLE_COLLECT;
    const auto description = findPlugin (formats, formatName, bundle, uri);
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_DUMP_STATS_AT ("scan");

    if (description == nullptr)
    {
        std::cerr << "no " << formatName << " plug-in found in " << bundle << "\n";
        return 1;
    }

    double firstMilliseconds = 0.0, secondMilliseconds = 0.0;
    auto first = createMeasured (formats, *description, "first instance", firstMilliseconds);
    auto second = createMeasured (formats, *description, "second instance", secondMilliseconds);

    if (first == nullptr || second == nullptr)
        return 1;

    second.reset();

    tandrel::testing::RollingPlayHead playHead (sampleRate, tempo);
    first->setPlayHead (&playHead);
    first->setRateAndBufferSizeDetails (sampleRate, blockSize);
    first->prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (std::max (first->getTotalNumInputChannels(), first->getTotalNumOutputChannels()), blockSize);
    juce::MidiBuffer midi;
    const auto numBlocks = (int64_t) std::llround (seconds * sampleRate / blockSize);
    double peak = 0.0;

    CALLGRIND_TOGGLE_COLLECT;
    for (int64_t block = 0; block < numBlocks; ++block)
    {
        buffer.clear();
        midi.clear();
        hostCallsPlugin (*first, buffer, midi);
        peak = std::max (peak, (double) buffer.getMagnitude (0, 0, blockSize));
        playHead.advance (blockSize);
    }
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_DUMP_STATS_AT ("blocks");

    first->releaseResources();
    first->setPlayHead (nullptr);

    // The clicks must be there, or the figures measure a silent plug-in.
    std::cout << "frames " << numBlocks * blockSize << " blocks " << numBlocks << " peak " << peak << "\n";
    // Wall time, meaningful only outside valgrind.
    std::cout << "first_instance_ms " << firstMilliseconds << " second_instance_ms " << secondMilliseconds << "\n";
    return peak > 0.0 ? 0 : 1;
}

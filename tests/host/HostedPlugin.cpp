/*
 * Loads the built VST3 or LV2 plug-in through JUCE's own hosting and gives the hosted tests a few
 * helpers: find a parameter or program by name, a play head that always plays at a fixed tempo in
 * 4/4, and a finder of loud click onsets in one rendered channel. Before any test runs, a static
 * initialiser points HOME at a folder in the build tree. loadPlugin reports problems with
 * ADD_FAILURE and returns an empty pointer, so callers must check it before use.
 */
#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace tandrel::hosttest
{

namespace
{
    // JUCE's LV2 hosting always scans ~/.lv2 first, where an installed copy has the same URI,
    // and lilv keeps the first one it finds: this program gets a home of its own in the build
    // folder (which also keeps the plug-ins' own files out of the user's home). Set before any
    // test runs.
    const bool homeOfItsOwn = []
    {
        const auto home = juce::File (TANDREL_LV2_BUNDLE).getParentDirectory().getParentDirectory().getChildFile ("host-tests-home");
        // The && short-circuits, so HOME is replaced only once the folder exists or has been made.
        return home.createDirectory().wasOk() && setenv ("HOME", home.getFullPathName().toRawUTF8(), 1) == 0;
    }();
} // namespace

namespace
{
    // The bundles built here, unless the environment names others (the package tests load the
    // bundles unpacked from the .deb through the same tests).
    juce::String bundlePath (const char* variable, const char* built)
    {
        const auto* const named = std::getenv (variable);
        // An empty variable counts as unset, so the built path is used.
        return named != nullptr && *named != '\0' ? juce::String (named) : juce::String (built);
    }
} // namespace

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (Format format, double sampleRate, int blockSize)
{
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();

    const juce::String formatName = format == Format::vst3 ? "VST3" : "LV2";
    const auto lv2Bundle = bundlePath ("TANDREL_HOSTED_LV2_BUNDLE", TANDREL_LV2_BUNDLE);
    // VST3 is looked up by bundle path, LV2 by its URI; for LV2 the bundle path only decides which
    // folder is scanned first.
    const juce::String identifier = format == Format::vst3 ? bundlePath ("TANDREL_HOSTED_VST3_BUNDLE", TANDREL_VST3_BUNDLE)
                                                           : juce::String (TANDREL_LV2_URI);

    for (int i = 0; i < formats.getNumFormats(); ++i)
    {
        auto* pluginFormat = formats.getFormat (i);

        if (pluginFormat->getName() != formatName)
            continue;

        if (format == Format::lv2)
            pluginFormat->searchPathsForPlugins (juce::FileSearchPath (juce::File (lv2Bundle).getParentDirectory().getFullPathName()),
                                                 false, true);

        juce::OwnedArray<juce::PluginDescription> found;
        pluginFormat->findAllTypesForFile (found, identifier);

        for (auto* description : found)
        {
            juce::String error;

            if (auto instance = formats.createPluginInstance (*description, sampleRate, blockSize, error))
                return instance;

            // A description that fails to instantiate is recorded as a failure, but the next one
            // found is still tried.
            ADD_FAILURE() << error;
        }
    }

    ADD_FAILURE() << "no " << formatName << " plug-in found at " << identifier;
    return {};
}

void letTheHostTakeInThePluginsValues (juce::AudioPluginInstance& plugin)
{
    // The returned state is thrown away; only the call itself matters here.
    juce::MemoryBlock ignored;
    plugin.getStateInformation (ignored);
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    // The first parameter whose name matches wins; later duplicates are never reached.
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (100) == name)
            return parameter;

    return nullptr;
}

void chooseProgram (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (int i = 0; i < plugin.getNumPrograms(); ++i)
    {
        if (plugin.getProgramName (i) == name)
        {
            plugin.setCurrentProgram (i);
            return;
        }
    }

    ADD_FAILURE() << "no program named " << name;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> SteadyPlayHead::getPosition() const
{
    const auto ppq = (double) sample / getSamplesPerBeat();
    PositionInfo info;
    info.setBpm (bpm);
    info.setTimeSignature (TimeSignature { 4, 4 });
    info.setPpqPosition (ppq);
    // Bars are four beats, so a ppq of 9.5 gives a bar start of 8 and a bar count of 2.
    info.setPpqPositionOfLastBarStart (std::floor (ppq / 4.0) * 4.0);
    info.setBarCount ((int64_t) std::floor (ppq / 4.0));
    info.setTimeInSamples (sample);
    info.setTimeInSeconds ((double) sample / sampleRate);
    info.setIsPlaying (true);
    return info;
}

std::vector<int64_t> loudOnsets (const std::vector<float>& samples)
{
    constexpr float threshold = 1.0e-3f, loud = 0.2f;
    constexpr int quiet = 64;
    std::vector<std::pair<int64_t, float>> bursts;
    // Starting more than quiet samples before zero lets a sound at sample 0 open a burst.
    int64_t lastLoud = -quiet - 1;

    for (size_t i = 0; i < samples.size(); ++i)
    {
        const auto magnitude = std::abs (samples[i]);

        if (magnitude > threshold)
        {
            // A new burst opens only after more than 64 quiet samples, so samples above threshold
            // at 100 and 150 make one burst, while samples at 100 and 170 make two.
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

} // namespace tandrel::hosttest

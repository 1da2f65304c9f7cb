#include "HostedPlugin.h"

#include <gtest/gtest.h>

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
        return home.createDirectory().wasOk() && setenv ("HOME", home.getFullPathName().toRawUTF8(), 1) == 0;
    }();
} // namespace

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (Format format, double sampleRate, int blockSize)
{
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();

    const juce::String formatName = format == Format::vst3 ? "VST3" : "LV2";
    const juce::String identifier = format == Format::vst3 ? juce::String (TANDREL_VST3_BUNDLE)
                                                           : juce::String (TANDREL_LV2_URI);

    for (int i = 0; i < formats.getNumFormats(); ++i)
    {
        auto* pluginFormat = formats.getFormat (i);

        if (pluginFormat->getName() != formatName)
            continue;

        if (format == Format::lv2)
            pluginFormat->searchPathsForPlugins (juce::FileSearchPath (juce::File (TANDREL_LV2_BUNDLE).getParentDirectory().getFullPathName()),
                                                 false, true);

        juce::OwnedArray<juce::PluginDescription> found;
        pluginFormat->findAllTypesForFile (found, identifier);

        for (auto* description : found)
        {
            juce::String error;

            if (auto instance = formats.createPluginInstance (*description, sampleRate, blockSize, error))
                return instance;

            ADD_FAILURE() << error;
        }
    }

    ADD_FAILURE() << "no " << formatName << " plug-in found at " << identifier;
    return {};
}

void letTheHostTakeInThePluginsValues (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock ignored;
    plugin.getStateInformation (ignored);
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (100) == name)
            return parameter;

    return nullptr;
}

} // namespace tandrel::hosttest

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Loading the plug-in binaries this build produced, the way a host does.

namespace tandrel::hosttest
{

enum class Format { vst3, lv2 };

/** A new instance of the built bundle in the given format, prepared for the rate and block size;
    null (with a test failure naming the host's error) when it cannot be loaded. */
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (Format format, double sampleRate = 48000.0, int blockSize = 512);

/** The plug-in's parameter of that name (hosts hash or renumber ids, names stay), or null. */
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name);

} // namespace tandrel::hosttest

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Loading the plug-in binaries this build produced, the way a host does.

namespace tandrel::hosttest
{

enum class Format { vst3, lv2 };

/** A new instance of the built bundle in the given format, prepared for the rate and block size;
    null (with a test failure naming the host's error) when it cannot be loaded. */
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (Format format, double sampleRate = 48000.0, int blockSize = 512);

/** JUCE's VST3 host keeps the values a plug-in announces off the host's message thread (a
    plug-in's own message thread, until the host registers its run loop) and hands them to the
    plug-in's controller at its next timer tick (60 times a second) or state call, where they
    overwrite edits the host made on its message thread in between. A host's loop turns
    between a program choice and the musician's next edit; a test, which runs no loop, makes
    the state call instead of waiting for a tick. */
void letTheHostTakeInThePluginsValues (juce::AudioPluginInstance& plugin);

/** The plug-in's parameter of that name (hosts hash or renumber ids, names stay), or null. */
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name);

} // namespace tandrel::hosttest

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

/** Chooses the program of that name: hosts number them in their own order (JUCE's LV2 hosting lists
    the LV2 presets alphabetically by URI). A test failure when there is none. */
void chooseProgram (juce::AudioPluginInstance& plugin, const juce::String& name);

/** A host playing 4/4 from the start without end, with every field a DAW reports; the next block
    starts at sample. */
class SteadyPlayHead : public juce::AudioPlayHead
{
public:
    SteadyPlayHead (double sampleRateToUse, double bpmToUse) : sampleRate (sampleRateToUse), bpm (bpmToUse) {}

    int64_t sample = 0;

    double getSamplesPerBeat() const noexcept { return sampleRate * 60.0 / bpm; }
    juce::Optional<PositionInfo> getPosition() const override;

private:
    double sampleRate, bpm;
};

/** Starts of the accent and normal clicks (peaks above 0.2) in one channel of output; ghost clicks
    (peaks near 0.07) are left out. A burst starts after at least 64 quiet samples. */
std::vector<int64_t> loudOnsets (const std::vector<float>& samples);

} // namespace tandrel::hosttest

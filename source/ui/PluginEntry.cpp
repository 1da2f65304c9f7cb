#include "engine/PluginProcessor.h"

// The one place that assembles a plug-in instance from its layers: the engine at the
// bottom, with the recorder, the usage flag and the editor plugged in from above.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    TandrelTestAudioProcessor::Services services;
    return new TandrelTestAudioProcessor (std::move (services));
}

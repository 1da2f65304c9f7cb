#include "engine/PluginProcessor.h"
#include "diagnostics/TandrelDiagnostics.h"

// The one place that assembles a plug-in instance from its layers: the engine at the
// bottom, with the recorder, the usage flag and the editor plugged in from above.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    TandrelTestAudioProcessor::Services services;
    services.createObserver = [] (TandrelTestAudioProcessor& p) { return std::make_unique<tandrel::Diagnostics> (p); };
    return new TandrelTestAudioProcessor (std::move (services));
}

#include "engine/PluginProcessor.h"
#include "diagnostics/TandrelDiagnostics.h"
#include "services/UsageAnalytics.h"
#include "ui/PluginEditor.h"

// The one place that assembles a plug-in instance from its layers: the engine at the
// bottom, with the recorder, the usage flag and the editor plugged in from above.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    TandrelTestAudioProcessor::Services services;
    // The shared usage thread starts with the first instance of the process.
    services.audioProcessedFlag = &tandrel::analytics::UsageAnalytics::shared().getUsageFlag();
    services.createObserver = [] (TandrelTestAudioProcessor& p) { return std::make_unique<tandrel::Diagnostics> (p); };
    services.createEditor = [] (TandrelTestAudioProcessor& p) { return new TandrelTestAudioProcessorEditor (p); };
    return new TandrelTestAudioProcessor (std::move (services));
}

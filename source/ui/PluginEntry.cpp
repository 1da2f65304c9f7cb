#include "engine/plugin/ClickTrackProcessor.h"
#include "diagnostics/DiagnosticsRecorder.h"
#include "services/UsageAnalytics.h"
#include "ui/ClickTrackEditor.h"

// The one place that assembles a plug-in instance from its layers: the engine at the
// bottom, with the recorder, the usage flag and the editor plugged in from above.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    ClickTrackProcessor::Services services;
    // The shared usage thread starts with the first instance of the process.
    services.audioProcessedFlag = &tandrel::analytics::UsageAnalytics::shared().getUsageFlag();
    services.createObserver = [] (ClickTrackProcessor& p) { return std::make_unique<tandrel::DiagnosticsRecorder> (p.getObservedSettings()); };
    services.createEditor = [] (ClickTrackProcessor& p) { return new ClickTrackEditor (p); };
    return new ClickTrackProcessor (std::move (services));
}

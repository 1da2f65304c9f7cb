#pragma once

#include "engine/plugin/ClickTrackProcessor.h"
#include "ui/controls/SwitchControl.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

namespace tandrel::ui
{

//==============================================================================
/**
    The double-time switch. A click toggles the request at once; while the host plays, the
    audio thread carries the switch out at the next bar line, and until then the button is
    disabled (Space and Return do nothing either), ignores clicks and pulses its rim once per click at the requested rate.
*/
class DoubleTimeButton : public SwitchControl
{
public:
    explicit DoubleTimeButton (ClickTrackProcessor&);

    /** Where the button reads what the audio thread plays; the processor's own snapshot unless replaced. */
    std::function<tandrel::EngineSnapshot()> readEngineSnapshot;

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** "On" or "Off" as requested, and while a switch waits for its bar line, that it waits. */
    juce::String getStateText() const override;
    juce::StringArray getStateNames() const override { return { "Off", "On" }; }
    bool isOn() const override { return requested; }

    /** Re-reads the request, the audio thread's state and the transport; repaints when they changed. */
    void refreshFromProcessor();
    /** The editor's frame: the request against what the audio thread played in its last block; repaints
        when that changed, and moves the pulse on while a switch waits for its bar line. */
    void showEngineState (const tandrel::EngineSnapshot&);

    bool isShowingRequested() const noexcept { return requested; }
    bool isShowingActive() const noexcept { return active; }
    bool isShowingPending() const noexcept { return pending; }
    double getPulsePhase() const noexcept { return pulsePhase; }

private:
    bool performPress (bool allLinked) override;

    ClickTrackProcessor& processor;
    bool requested = false;
    bool active = false;
    bool pending = false;
    double clicksPerMinute = 120.0;
    double pulsePhase = 0.0;
    double lastRefreshMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DoubleTimeButton)
};

} // namespace tandrel::ui

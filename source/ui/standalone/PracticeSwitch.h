#pragma once

#include "ui/controls/SwitchControl.h"

#include <functional>

namespace tandrel::ui
{

//==============================================================================
/**
    A switch of the Standalone's practice tools (the trainer, its start over, silent bars): a small
    button with its name, filled while on. A click, or Space or Return once Tab has brought the focus
    here, switches it; a screen reader reads it as on or off and switches it.
*/
class PracticeSwitch : public SwitchControl
{
public:
    /** The state is read from and written to its owner, which keeps it. */
    PracticeSwitch (const juce::String& title, const juce::String& caption, std::function<bool()> read, std::function<void (bool)> write);

    juce::String getStateText() const override        { return isOn() ? "On" : "Off"; }
    juce::StringArray getStateNames() const override  { return { "Off", "On" }; }
    bool isOn() const override                        { return read(); }

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    bool performPress (bool allLinked) override;

    const juce::String caption;
    std::function<bool()> read;
    std::function<void (bool)> write;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PracticeSwitch)
};

} // namespace tandrel::ui

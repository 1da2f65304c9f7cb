#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

namespace tandrel::ui
{

//==============================================================================
/**
    A knob that shows its value instead of its pointer while it is pressed. The press ends on the
    release, on leaving the knob with no button down, and, because some hosts swallow the release,
    when no button has been down for three ticks in a row.
*/
class PressableKnob : public juce::Component,
                      public juce::SettableTooltipClient,
                      private juce::Timer
{
public:
    ~PressableKnob() override;

    std::function<void()> onChange;

    void mouseUp (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    bool isShowingValue() const noexcept { return showValue; }

    /** Ends the press when no button has been down for three ticks in a row. */
    void timerCallback() override;

protected:
    PressableKnob() = default;

    /** Shows the value and starts watching for a lost release. */
    void beginPress();
    /** Stops watching, lets the knob finish its edit (pressEnded), shows the pointer again. */
    void endPress();
    /** What the knob owes the host once a press is over; its destructor settles the same debt. */
    virtual void pressEnded() {}

    void notifyChange();

private:
    bool showValue = false;
    int idleTicks = 0;

    JUCE_DECLARE_NON_COPYABLE (PressableKnob)
};

} // namespace tandrel::ui

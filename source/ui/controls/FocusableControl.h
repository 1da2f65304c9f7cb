#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tandrel::ui
{

//==============================================================================
/**
    What every hand-drawn control of the editor is to the keyboard: Tab reaches it, it wears the
    focus ring while it holds the keys, and a mouse press never gives it the keys, so that keys a
    mouse user types still reach the host. Its title is what a screen reader names it.
*/
class FocusableControl : public juce::Component,
                         public juce::SettableTooltipClient
{
public:
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;
    void paintOverChildren (juce::Graphics&) override;

protected:
    explicit FocusableControl (const juce::String& title);

    /** Where the focus ring goes; the whole control unless overridden. */
    virtual juce::Rectangle<float> getFocusArea() const { return getLocalBounds().toFloat(); }

private:
    JUCE_DECLARE_NON_COPYABLE (FocusableControl)
};

} // namespace tandrel::ui

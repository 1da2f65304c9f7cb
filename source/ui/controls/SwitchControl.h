#pragma once

#include "ui/controls/FocusableControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tandrel::ui
{

//==============================================================================
/**
    What every hand-drawn switch and button of the editor (a mute, double time, the mode and
    pattern editor switches, a pattern slot) does alike, apart from its look and its mouse: Tab
    reaches it, Space and Return press it (with Alt, as an Alt click does), and a screen reader
    reads its state, presses it and sets it.
*/
class SwitchControl : public FocusableControl
{
public:
    enum class Kind
    {
        /** Two states, on and off: read as checked or not. */
        toggle,
        /** A press that does something (steps a slot to its next sound, switches a mode). */
        button
    };

    /** Called after every press that the switch carried out. */
    std::function<void()> onChange;

    /** What a click, Space, Return or an accessibility press does; allLinked is Alt. */
    void press (bool allLinked = false);

    /** The state as people read it ("On", "Muted", "Accent"); what the accessibility value reads. */
    virtual juce::String getStateText() const = 0;
    /** Every state a press steps through, in that order; an accessibility value may name any. */
    virtual juce::StringArray getStateNames() const = 0;
    /** For a toggle: whether it is on. */
    virtual bool isOn() const { return false; }

    /** Presses until the state reads as the text (no more than once round its states); a text
        that names no state changes nothing. */
    void setStateFromText (const juce::String&);

    bool keyPressed (const juce::KeyPress&) override;

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

protected:
    SwitchControl (const juce::String& title, Kind);

    /** Carries the press out; returns false when it could not (a switch that waits for its bar). */
    virtual bool performPress (bool allLinked) = 0;

    Kind getKind() const noexcept { return kind; }

private:
    const Kind kind;

    JUCE_DECLARE_NON_COPYABLE (SwitchControl)
};

} // namespace tandrel::ui

#pragma once

#include "ui/controls/ControlledValue.h"
#include "ui/controls/FocusableControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <vector>

namespace tandrel::ui
{

//==============================================================================
/**
    What every hand-drawn value control (a knob, a fader, a feel lane) does alike, apart from its
    look: the drag, the edit around it, the keys, and what a screen reader reads and sets. A
    control says where a value sits on its travel and what a drag reaches; it paints itself.

    Mouse: a press on the control opens an edit (a host gesture), a drag moves the value, the
    release closes the edit; with Alt the edit also moves the linked values (the other sounds).
    The press also ends on leaving the control with no button down and, because some hosts
    swallow the release, when no button has been down for three ticks in a row. A double-click
    returns the value to its default inside the press's edit.

    Keys (once Tab has brought the focus here; a mouse press never takes it, so keys a mouse user
    types still reach the host): up and right raise the value one step of its travel, down and left
    lower it, Page Up and Page Down move a large step, Home and End go to the ends, Delete and
    Backspace to the default; with Shift the steps are fine. Each key press is one edit of its own.
*/
class ValueControl : public FocusableControl,
                     private juce::Timer
{
public:
    ~ValueControl() override;

    /** Called on the message thread after every write the control makes. */
    std::function<void()> onChange;

    ControlledValue& getControlledValue() const noexcept { return controlledValue; }

    /** True from a press on the value to its release: knobs show their value meanwhile. */
    bool isShowingValue() const noexcept { return held; }
    /** True while an edit of this control's value is open. */
    bool isEditing() const noexcept { return controlledValue.isEditing(); }

    /** Where the value sits on the control's travel, 0 to 1. */
    float getTravel() const;

    /** Key steps as fractions of the travel. */
    struct KeySteps
    {
        float normal = 0.01f;
        float fine = 0.001f;
        float page = 0.1f;
    };

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;

    /** Ends the press when no button has been down for three ticks in a row. */
    void timerCallback() override;

    /** The handler of a slider: the title, the value as its owner's text, a settable value. */
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    /** Writes the value as one edit of its own (keys and screen readers); with allLinked the
        linked values too. */
    void setValueInOwnEdit (float newValue, bool allLinked = false);

protected:
    /** The control moves this value; its title is what a screen reader names it. */
    ValueControl (ControlledValue&, const juce::String& title);

    /** Values that an Alt press or an Alt key moves along with this one (the other sounds'). */
    void setLinkedValues (std::vector<ControlledValue*> others) { linkedValues = std::move (others); }

    /** Where a value sits on the travel, and back: linear over the range unless the control
        draws another curve. */
    virtual float toTravel (float valueToPlace) const;
    virtual float fromTravel (float travel) const;

    /** Whether a press at this point is a press on the controlledValue. Everywhere unless overridden. */
    virtual bool isOnValue (juce::Point<float>) const { return true; }
    /** Whether a double-click at this point resets the value. Where a press is on the value unless overridden. */
    virtual bool resetsAt (juce::Point<float> position) const { return isOnValue (position); }

    /** Called on a press on the value, before anything is written. */
    virtual void pressStarted (const juce::MouseEvent&) {}
    /** The value a drag (or the press itself) reaches, or nothing to leave it alone. By default
        the travel at the press moved up by the drag's upward distance, 120 pixels covering it all,
        and nothing at the press itself. */
    virtual std::optional<float> valueForDrag (const juce::MouseEvent&);
    /** Called when a press on the value begins and when it ends. */
    virtual void pressChanged() {}
    /** A value reached by keys, before it is written: a control with whole steps rounds here. */
    virtual float roundKeyedValue (float keyed, bool fine) const { juce::ignoreUnused (fine); return keyed; }

    /** Writes to the edited values (this one, and the linked ones in an Alt edit). */
    void write (float newValue);
    /** The travel the press started from. */
    float getTravelAtPress() const noexcept { return travelAtPress; }

    KeySteps keySteps;

private:
    void beginEdit (bool allLinked);
    void endEdit();
    void endPress();
    void notifyChange();
    std::vector<ControlledValue*> editedValues (bool allLinked) const;

    ControlledValue& controlledValue;
    std::vector<ControlledValue*> linkedValues;
    std::vector<ControlledValue*> openValues;
    bool held = false;
    int idleTicks = 0;
    float travelAtPress = 0.0f;

    JUCE_DECLARE_NON_COPYABLE (ValueControl)
};

} // namespace tandrel::ui

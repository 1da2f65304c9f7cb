/*
 * Turns mouse, key and screen-reader input into writes on a ControlledValue, and with Alt on its
 * linked values too. Positions map to a travel from 0 to 1 over the value's range. A press opens
 * an edit on every value it will write and keeps them in openValues; writes go to all of them. The
 * release closes that edit, and so does a mouse exit with no button down or three idle timer
 * ticks. A write made outside a press opens and closes an edit of its own.
 */
#include "ui/controls/ValueControl.h"

#include "ui/controls/ControlMappings.h"
#include "ui/controls/ParameterEdits.h"

namespace tandrel::ui
{

namespace
{
    constexpr int pressTimerMs = 33;
    constexpr int idleTicksBeforeRelease = 3;

    /** What a screen reader reads and sets: the value's own text and number. */
    class ValueControlValueInterface : public juce::AccessibilityValueInterface
    {
    public:
        explicit ValueControlValueInterface (ValueControl& controlToUse) : control (controlToUse) {}

        bool isReadOnly() const override { return false; }
        double getCurrentValue() const override { return control.getControlledValue().get(); }
        juce::String getCurrentValueAsString() const override { return control.getControlledValue().getText(); }
        // Each value a screen reader sets goes through setValueInOwnEdit, so it is one edit unless
        // a press already has one open.
        void setValue (double newValue) override { control.setValueInOwnEdit ((float) newValue); }

        void setValueAsString (const juce::String& text) override
        {
            if (const auto parsed = control.getControlledValue().parse (text))
                control.setValueInOwnEdit (*parsed);
        }

        AccessibleValueRange getRange() const override
        {
            const auto range = control.getControlledValue().getRange();
            return { { range.getStart(), range.getEnd() }, 0.0 };
        }

    private:
        ValueControl& control;
    };
}

//==============================================================================
ValueControl::ValueControl (ControlledValue& valueToMove, const juce::String& title)
    : FocusableControl (title), controlledValue (valueToMove)
{
}

ValueControl::~ValueControl()
{
    stopTimer();
    endEdit();
}

float ValueControl::toTravel (float v) const
{
    const auto range = controlledValue.getRange();
    // An empty range maps to 0; over -12 to +12, a value of 6 gives 18 / 24 = 0.75.
    return range.getLength() > 0.0f ? juce::jlimit (0.0f, 1.0f, (v - range.getStart()) / range.getLength()) : 0.0f;
}

float ValueControl::fromTravel (float travel) const
{
    const auto range = controlledValue.getRange();
    // Travel outside 0 to 1 is clamped, so a key step past either end stops at that end of the
    // range.
    return range.getStart() + juce::jlimit (0.0f, 1.0f, travel) * range.getLength();
}

float ValueControl::getTravel() const
{
    return toTravel (controlledValue.get());
}

std::vector<ControlledValue*> ValueControl::editedValues (bool allLinked) const
{
    std::vector<ControlledValue*> values { &controlledValue };

    if (allLinked)
        values.insert (values.end(), linkedValues.begin(), linkedValues.end());

    return values;
}

void ValueControl::beginEdit (bool allLinked)
{
    // An edit that is already open is kept, so whether a press edits the linked values is fixed by
    // Alt at the moment of the press.
    if (! openValues.empty())
        return;

    openValues = editedValues (allLinked);

    for (auto* v : openValues)
        v->beginEdit();
}

void ValueControl::endEdit()
{
    // openValues is emptied before the values are closed, so the control counts as out of any edit
    // from here on.
    for (auto* v : std::exchange (openValues, {}))
        v->endEdit();
}

void ValueControl::write (float newValue)
{
    // With no edit open, only this control's own value is written, whether Alt is down or not.
    if (openValues.empty())
    {
        controlledValue.set (newValue);
        return;
    }

    for (auto* v : openValues)
        v->set (newValue);
}

void ValueControl::setValueInOwnEdit (float newValue, bool allLinked)
{
    // Inside a press's edit the press owns the gesture; otherwise this write is an edit of its own.
    const auto ownEdit = openValues.empty();

    if (ownEdit)
        beginEdit (allLinked);

    write (newValue);

    if (ownEdit)
        endEdit();

    notifyChange();
}

void ValueControl::notifyChange()
{
    if (onChange != nullptr)
        onChange();

    if (auto* handler = getAccessibilityHandler())
        handler->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);

    repaint();
}

//==============================================================================
std::optional<float> ValueControl::valueForDrag (const juce::MouseEvent& event)
{
    // A click that has not moved writes nothing, so pressing a knob does not make its value jump.
    if (! event.mouseWasDraggedSinceMouseDown() && event.position == event.mouseDownPosition)
        return std::nullopt;

    // Measured from the press point and the travel at the press, not from the previous event.
    return fromTravel (knobPositionAfterDrag (travelAtPress, event.mouseDownPosition.y, event.position.y));
}

void ValueControl::mouseDown (const juce::MouseEvent& event)
{
    // A press outside the value area starts nothing and leaves held false, so the drags that
    // follow it are ignored.
    if (! isOnValue (event.position))
        return;

    held = true;
    idleTicks = 0;
    travelAtPress = getTravel();
    startTimer (pressTimerMs);

    // pressStarted runs before valueForDrag so that a subclass's drag state is ready for this
    // event, and the edit opens before the first write.
    pressStarted (event);
    beginEdit (event.mods.isAltDown());
    pressChanged();

    if (const auto reached = valueForDrag (event))
    {
        write (*reached);
        notifyChange();
    }

    repaint();
}

void ValueControl::mouseDrag (const juce::MouseEvent& event)
{
    if (! held)
        return;

    if (const auto reached = valueForDrag (event))
    {
        write (*reached);
        notifyChange();
    }
}

void ValueControl::endPress()
{
    stopTimer();
    endEdit();

    // Only a held press reports pressChanged and repaints, so an endPress from a double-click
    // reset made with no press, or from a second release, does neither.
    if (std::exchange (held, false))
    {
        pressChanged();
        repaint();
    }
}

void ValueControl::mouseUp (const juce::MouseEvent&)
{
    endPress();
}

void ValueControl::mouseExit (const juce::MouseEvent&)
{
    // A drag that leaves the control keeps its press; only a pointer that leaves with no button
    // down ends it.
    if (held && ! isAnyMouseButtonDownNow())
        endPress();
}

void ValueControl::timerCallback()
{
    if (isAnyMouseButtonDownNow())
    {
        idleTicks = 0;
        return;
    }

    // At 33 ms per tick, three ticks with no button down (about 99 ms) end a press whose release
    // never arrived.
    if (++idleTicks >= idleTicksBeforeRelease)
        endPress();
}

void ValueControl::mouseDoubleClick (const juce::MouseEvent& event)
{
    if (! resetsAt (event.position))
        return;

    // The second press of the double-click has opened an edit already, and the reset belongs in
    // it; a double-click that comes without one gets an edit of its own.
    const auto pressOpen = ! openValues.empty();

    if (! pressOpen)
        beginEdit (event.mods.isAltDown());

    // Each open value goes back to its own default, so an Alt reset returns every linked value to
    // its default too.
    for (auto* v : openValues)
        v->set (v->getDefault());

    if (! pressOpen)
        endPress();

    notifyChange();
}

//==============================================================================
bool ValueControl::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const auto fine = mods.isShiftDown();
    const auto allLinked = mods.isAltDown();
    const auto code = key.getKeyCode();
    const auto step = fine ? keySteps.fine : keySteps.normal;

    std::optional<float> target;

    // Arrows and page keys step along the travel, so the size of a step follows the range; Home,
    // End, Delete and Backspace name a value directly.
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        target = fromTravel (getTravel() + step);
    else if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
        target = fromTravel (getTravel() - step);
    else if (code == juce::KeyPress::pageUpKey)
        target = fromTravel (getTravel() + keySteps.page);
    else if (code == juce::KeyPress::pageDownKey)
        target = fromTravel (getTravel() - keySteps.page);
    else if (code == juce::KeyPress::homeKey)
        target = controlledValue.getRange().getStart();
    else if (code == juce::KeyPress::endKey)
        target = controlledValue.getRange().getEnd();
    else if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
        target = controlledValue.getDefault();

    if (! target.has_value())
        return false;

    // The target is rounded by the subclass and then clamped again, because rounding can go past
    // an end of the range.
    setValueInOwnEdit (controlledValue.clamp (roundKeyedValue (*target, fine)), allLinked);
    return true;
}

std::unique_ptr<juce::AccessibilityHandler> ValueControl::createAccessibilityHandler()
{
    // Screen readers see a slider whose only action is focus; its value changes through the value
    // interface.
    return std::make_unique<juce::AccessibilityHandler> (
        *this, juce::AccessibilityRole::slider,
        juce::AccessibilityActions().addAction (juce::AccessibilityActionType::focus, [this] { grabKeyboardFocus(); }),
        juce::AccessibilityHandler::Interfaces { std::make_unique<ValueControlValueInterface> (*this) });
}

} // namespace tandrel::ui

/*
 * Gives every switch its keyboard and screen-reader behaviour. Clicks, keys and accessibility
 * actions all lead into press, which asks the subclass's performPress and then repaints, announces
 * the value change and calls onChange. A text value set by a screen reader is reached by pressing
 * again and again through the subclass's state names. Toggles report a checkable and a checked
 * state; buttons report neither.
 */
#include "ui/controls/SwitchControl.h"

namespace tandrel::ui
{

namespace
{
    class SwitchStateInterface : public juce::AccessibilityTextValueInterface
    {
    public:
        explicit SwitchStateInterface (SwitchControl& controlToUse) : control (controlToUse) {}

        // A disabled switch is read-only to a screen reader, in line with press, which ignores it.
        bool isReadOnly() const override { return ! control.isEnabled(); }
        juce::String getCurrentValueAsString() const override { return control.getStateText(); }
        void setValueAsString (const juce::String& text) override { control.setStateFromText (text); }

    private:
        SwitchControl& control;
    };

    class SwitchAccessibilityHandler : public juce::AccessibilityHandler
    {
    public:
        SwitchAccessibilityHandler (SwitchControl& controlToUse, juce::AccessibilityRole roleToUse, juce::AccessibilityActions actionsToUse,
                                    bool toggleToUse)
            : juce::AccessibilityHandler (controlToUse, roleToUse, std::move (actionsToUse),
                                          Interfaces { std::make_unique<SwitchStateInterface> (controlToUse) }),
              control (controlToUse), toggle (toggleToUse)
        {
        }

        juce::AccessibleState getCurrentState() const override
        {
            auto state = juce::AccessibilityHandler::getCurrentState();

            // Only a toggle is marked checkable, so a button is never read as checked or
            // unchecked.
            if (toggle)
            {
                state = state.withCheckable();

                if (control.isOn())
                    state = state.withChecked();
            }

            return state;
        }

    private:
        SwitchControl& control;
        const bool toggle;
    };
}

//==============================================================================
SwitchControl::SwitchControl (const juce::String& title, Kind kindToUse)
    : FocusableControl (title), kind (kindToUse)
{
}

void SwitchControl::press (bool allLinked)
{
    // A press made while disabled, or one the subclass refuses, repaints nothing, announces
    // nothing and skips onChange.
    if (! isEnabled() || ! performPress (allLinked))
        return;

    repaint();

    if (auto* handler = getAccessibilityHandler())
        handler->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);

    if (onChange != nullptr)
        onChange();
}

void SwitchControl::setStateFromText (const juce::String& text)
{
    const auto wanted = text.trim();
    const auto names = getStateNames();

    // Matching ignores case; a text that names no state returns before any press.
    if (! names.contains (wanted, true))
        return;

    // Presses at most once per state name: with names Off and On, the state at Off and the text
    // "on", one press reaches it.
    for (int presses = 0; presses < names.size() && ! getStateText().equalsIgnoreCase (wanted); ++presses)
    {
        const auto before = getStateText();
        press();

        // A press that changes nothing, such as a refused one, would never reach the text, so the
        // loop stops.
        if (getStateText() == before)
            return;
    }
}

bool SwitchControl::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();

    // Any other key returns false so that it can be handled elsewhere.
    if (code != juce::KeyPress::spaceKey && code != juce::KeyPress::returnKey)
        return false;

    press (key.getModifiers().isAltDown());
    return true;
}

std::unique_ptr<juce::AccessibilityHandler> SwitchControl::createAccessibilityHandler()
{
    const auto isToggle = kind == Kind::toggle;
    auto actions = juce::AccessibilityActions()
                       .addAction (juce::AccessibilityActionType::press, [this] { press(); })
                       .addAction (juce::AccessibilityActionType::focus, [this] { grabKeyboardFocus(); });

    // Both press actions press without Alt, so a screen reader changes only this switch.
    if (isToggle)
        actions.addAction (juce::AccessibilityActionType::toggle, [this] { press(); });

    return std::make_unique<SwitchAccessibilityHandler> (*this, isToggle ? juce::AccessibilityRole::toggleButton
                                                                          : juce::AccessibilityRole::button,
                                                         std::move (actions), isToggle);
}

} // namespace tandrel::ui

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tandrel::ui
{

//==============================================================================
/**
    A sound role's sample menu. It remembers whether the choice being made should apply to
    all three roles: Alt (Option) held when the box is pressed, when the menu opens or when an
    item is chosen. Choosing the item that is already selected normally reports nothing; with
    Alt it still reaches onChange, so the choice can be copied to the other roles.
*/
class SampleComboBox : public juce::ComboBox
{
public:
    SampleComboBox();
    ~SampleComboBox() override;

    /** Set by a press, a popup or a choice made with Alt down; the selection handler takes and clears it. */
    bool applyToAllRoles = false;

    void mouseDown (const juce::MouseEvent&) override;
    void showPopup() override;
    bool keyPressed (const juce::KeyPress&) override;
    bool keyStateChanged (bool isKeyDown) override;
    void paintOverChildren (juce::Graphics&) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;

    /** A combo box's handler: the title, the chosen sound as its value, which a screen reader
        may set to any item's text, and press and show-menu actions that open the menu. */
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    /** Chooses the item whose text this is, as a choice from the menu would; false when no item has it. */
    bool chooseItemByText (const juce::String&);

    /** Records Alt and gives every item of the menu, submenus included, the callback that
        notices Alt at the moment of choosing. */
    void preparePopup (bool altDown);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleComboBox)
};

} // namespace tandrel::ui

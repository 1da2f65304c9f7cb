/*
 * Adds an Alt-held "apply to all roles" flag to the sample menu, along with keyboard and
 * accessibility access. Alt is recorded from the pressing mouse event, again from the live
 * modifier state when the popup opens, and once more inside each item's callback at the moment of
 * choosing. preparePopup runs before the base popup so that every item carries that callback.
 */
#include "ui/sounds/SampleComboBox.h"

#include "ui/style/FocusOutline.h"

namespace
{
    /** Runs a function when its menu item is chosen, then lets the menu report the item as usual. */
    class SampleSelectionCallback : public juce::PopupMenu::CustomCallback
    {
    public:
        explicit SampleSelectionCallback (std::function<void()> f) : function (std::move (f)) {}

        bool menuItemTriggered() override
        {
            if (function != nullptr)
                function();

            return true;
        }

    private:
        std::function<void()> function;
    };

    bool isAltDownNow()
    {
        return juce::ModifierKeys::getCurrentModifiersRealtime().isAltDown();
    }
} // namespace

namespace tandrel::ui
{

SampleComboBox::SampleComboBox()
{
    // Keys belong to the host until someone tabs here: a box that took the focus on a click
    // would keep keys a user types for the DAW.
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false);
}

SampleComboBox::~SampleComboBox() = default;

void SampleComboBox::mouseDown (const juce::MouseEvent& event)
{
    // This overwrites rather than ORs, so a plain click clears an Alt left over from an earlier
    // choice.
    applyToAllRoles = event.mods.isAltDown();
    juce::ComboBox::mouseDown (event);
}

void SampleComboBox::showPopup()
{
    // Items get their callbacks before the base class shows the menu.
    preparePopup (isAltDownNow());
    juce::ComboBox::showPopup();
}

void SampleComboBox::preparePopup (bool altDown)
{
    applyToAllRoles = altDown;

    auto* menu = getRootMenu();

    if (menu == nullptr)
        return;

    // The iterator's second argument walks into submenus, so nested items get the callback too.
    // Separators and headers (ID 0) and submenu entries are skipped.
    for (juce::PopupMenu::MenuItemIterator iterator (*menu, true); iterator.next();)
    {
        auto& item = iterator.getItem();

        if (item.itemID == 0 || item.subMenu != nullptr)
            continue;

        const auto itemId = item.itemID;
        // The menu can outlive the box, so the callback holds a safe pointer and does nothing once
        // the box is deleted.
        juce::Component::SafePointer<SampleComboBox> weakBox (this);

        item.customCallback = new SampleSelectionCallback ([weakBox, itemId]
        {
            auto* box = weakBox.getComponent();

            if (box == nullptr)
                return;

            // The flag is only ever set here, so an Alt held at the press or popup still counts if
            // it is released before choosing.
            box->applyToAllRoles = box->applyToAllRoles || isAltDownNow();

            // The framework reports nothing when the chosen item is the selected one, but with
            // Alt the choice still has to reach the other roles.
            if (box->applyToAllRoles && box->getSelectedId() == itemId)
            {
                // Deferred so it runs after the menu has finished with the choice. By then the box
                // may be gone or another item selected, so both are checked again.
                juce::MessageManager::callAsync ([weakBox, itemId]
                {
                    if (auto* stillThere = weakBox.getComponent())
                        if (stillThere->getSelectedId() == itemId && stillThere->onChange != nullptr)
                            stillThere->onChange();
                });
            }
        });
    }
}

bool SampleComboBox::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();

    // Space and Return open the menu. Every other key returns false, so it passes on to the
    // parent.
    if (code == juce::KeyPress::spaceKey || code == juce::KeyPress::returnKey)
    {
        showPopup();
        return true;
    }

    // The framework's box would step to the next sound on an arrow key.
    return false;
}

bool SampleComboBox::keyStateChanged (bool)
{
    return false;
}

void SampleComboBox::paintOverChildren (juce::Graphics& g)
{
    drawFocusOutlineIfFocused (g, *this);
}

void SampleComboBox::focusGained (FocusChangeType)
{
    // Repainting lets paintOverChildren add or drop the focus outline.
    repaint();
}

void SampleComboBox::focusLost (FocusChangeType)
{
    repaint();
}

bool SampleComboBox::chooseItemByText (const juce::String& text)
{
    auto* menu = getRootMenu();

    if (menu == nullptr)
        return false;

    for (juce::PopupMenu::MenuItemIterator iterator (*menu, true); iterator.next();)
    {
        const auto& item = iterator.getItem();

        // Matching ignores case and any spaces around the given text. The first matching item in
        // menu order wins.
        if (item.itemID != 0 && item.subMenu == nullptr && item.text.equalsIgnoreCase (text.trim()))
        {
            // The synchronous notification runs onChange before this returns, and applyToAllRoles
            // is left as it is.
            setSelectedId (item.itemID, juce::sendNotificationSync);
            return true;
        }
    }

    return false;
}

std::unique_ptr<juce::AccessibilityHandler> SampleComboBox::createAccessibilityHandler()
{
    class ChosenSound : public juce::AccessibilityTextValueInterface
    {
    public:
        explicit ChosenSound (SampleComboBox& boxToUse) : box (boxToUse) {}

        bool isReadOnly() const override { return ! box.isEnabled(); }
        juce::String getCurrentValueAsString() const override { return box.getText(); }
        // Text that matches no item is ignored.
        void setValueAsString (const juce::String& text) override { box.chooseItemByText (text); }

    private:
        SampleComboBox& box;
    };

    // Press and show-menu both go through showPopup, so Alt is recorded just as for a click.
    const auto open = [this] { showPopup(); };

    return std::make_unique<juce::AccessibilityHandler> (
        *this, juce::AccessibilityRole::comboBox,
        juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press, open)
                                    .addAction (juce::AccessibilityActionType::showMenu, open)
                                    .addAction (juce::AccessibilityActionType::focus, [this] { grabKeyboardFocus(); }),
        juce::AccessibilityHandler::Interfaces { std::make_unique<ChosenSound> (*this) });
}

} // namespace tandrel::ui

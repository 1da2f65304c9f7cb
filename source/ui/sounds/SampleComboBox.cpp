#include "ui/sounds/SampleComboBox.h"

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
    // Keys belong to the host: a box that kept the focus after its menu closed would turn
    // the arrow keys a user types for the DAW into a different click sound.
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

SampleComboBox::~SampleComboBox() = default;

void SampleComboBox::mouseDown (const juce::MouseEvent& event)
{
    applyToAllRoles = event.mods.isAltDown();
    juce::ComboBox::mouseDown (event);
}

void SampleComboBox::showPopup()
{
    preparePopup (isAltDownNow());
    juce::ComboBox::showPopup();
}

void SampleComboBox::preparePopup (bool altDown)
{
    applyToAllRoles = altDown;

    auto* menu = getRootMenu();

    if (menu == nullptr)
        return;

    for (juce::PopupMenu::MenuItemIterator iterator (*menu, true); iterator.next();)
    {
        auto& item = iterator.getItem();

        if (item.itemID == 0 || item.subMenu != nullptr)
            continue;

        const auto itemId = item.itemID;
        juce::Component::SafePointer<SampleComboBox> weakBox (this);

        item.customCallback = new SampleSelectionCallback ([weakBox, itemId]
        {
            auto* box = weakBox.getComponent();

            if (box == nullptr)
                return;

            box->applyToAllRoles = box->applyToAllRoles || isAltDownNow();

            // The framework reports nothing when the chosen item is the selected one, but with
            // Alt the choice still has to reach the other roles.
            if (box->applyToAllRoles && box->getSelectedId() == itemId)
            {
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

} // namespace tandrel::ui

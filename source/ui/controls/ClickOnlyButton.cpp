/*
 * Gives a text button the palette's off and on fills with the same primary text in both states,
 * and refuses keyboard focus so clicking it never takes the keys.
 */
#include "ui/controls/ClickOnlyButton.h"

#include "ui/style/AppStyle.h"

namespace tandrel::ui
{

void styleClickOnlyButton (juce::TextButton& button)
{
    namespace Palette = AppStyle::Palette;

    button.setColour (juce::TextButton::buttonColourId, Palette::controlBackground);
    button.setColour (juce::TextButton::buttonOnColourId, Palette::selectedFill);
    button.setColour (juce::TextButton::textColourOffId, Palette::textPrimary);
    button.setColour (juce::TextButton::textColourOnId, Palette::textPrimary);
    button.setWantsKeyboardFocus (false);
}

} // namespace tandrel::ui

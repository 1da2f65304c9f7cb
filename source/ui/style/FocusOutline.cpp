#include "ui/style/FocusOutline.h"

#include "ui/style/AppStyle.h"

namespace tandrel::ui
{

namespace
{
    constexpr float outlineThickness = 2.0f;
    constexpr float outlineCorner = 5.0f;
}

void drawFocusOutlineIfFocused (juce::Graphics& g, const juce::Component& component, juce::Rectangle<float> area)
{
    if (component.hasKeyboardFocus (false))
        drawFocusOutline (g, area);
}

void drawFocusOutline (juce::Graphics& g, juce::Rectangle<float> area)
{
    if (area.isEmpty())
        return;

    // The text colour, not the yellow of a selected segment: the ring must stand out on every
    // face the editor draws, the selected ones too.
    g.setColour (AppStyle::Palette::textPrimary);
    g.drawRoundedRectangle (area.reduced (outlineThickness / 2.0f), outlineCorner, outlineThickness);
}

void drawFocusOutlineIfFocused (juce::Graphics& g, const juce::Component& component)
{
    drawFocusOutlineIfFocused (g, component, component.getLocalBounds().toFloat());
}

} // namespace tandrel::ui

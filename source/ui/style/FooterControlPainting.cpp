/*
 * Draws a footer control's caption as small bold text centred along the bottom of its bounds,
 * through the shared text helper.
 */
#include "ui/style/FooterControlPainting.h"

#include "ui/style/AppStyle.h"

namespace tandrel::ui
{

void drawFooterCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> bounds, juce::Colour colour)
{
    UiHelpers::drawText (g, text, bounds.toFloat(),
                         { AppStyle::smallTextHeight, colour, juce::Justification::centredBottom, juce::Font::bold }, 1);
}

} // namespace tandrel::ui

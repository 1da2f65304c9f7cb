/*
 * Draws the editor's menus, buttons and tooltips in the app's style: every font comes from
 * AppStyle::font, combo boxes are pills with a drawn arrow, and tooltips are laid out once to size
 * their window and again to draw. getTooltipBounds and drawTooltip build the layout with the same
 * text, font and width, so the drawn text fits the bounds measured for it.
 */
#include "ui/style/EditorLookAndFeel.h"

#include "ui/style/AppStyle.h"

namespace tandrel::ui
{

EditorLookAndFeel::~EditorLookAndFeel() = default;

juce::Font EditorLookAndFeel::getPopupMenuFont()
{
    return AppStyle::font (13.0f, 0);
}

void EditorLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                                             int, int, int, int, juce::ComboBox& box)
{
    const auto w = (float) width;
    const auto h = (float) height;

    const auto outline = box.findColour (juce::ComboBox::outlineColourId);
    auto background = box.findColour (juce::ComboBox::backgroundColourId);

    // While pressed, the background moves 10% of the way toward the outline colour.
    if (isButtonDown)
        background = background.interpolatedWith (outline, 0.1f);

    g.setColour (background);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, h * 0.5f);

    g.setColour (outline);
    // The 2.5 px stroke is centred on a rectangle inset by 1.25 px, so its outer edge meets the
    // box's edge; the radius shrinks by the same 1.25 px to stay concentric with the fill.
    g.drawRoundedRectangle (1.25f, 1.25f, juce::jmax (w - 2.5f, 0.0f), juce::jmax (h - 2.5f, 0.0f),
                            h * 0.5f - 1.25f, 2.5f);

    juce::Path arrow;
    // A V 8 px wide and 5 px tall, its point 17 px from the right edge and a little below the
    // middle.
    arrow.startNewSubPath (w - 21.0f, h * 0.5f - 2.0f);
    arrow.lineTo (w - 17.0f, h * 0.5f + 3.0f);
    arrow.lineTo (w - 13.0f, h * 0.5f - 2.0f);

    g.setColour (box.findColour (juce::ComboBox::arrowColourId));
    g.strokePath (arrow, juce::PathStrokeType (2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::Font EditorLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return AppStyle::font (13.0f, 0);
}

juce::Font EditorLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // 60% of the button's height, capped at 16: a 20 px button gets 12, a 40 px button 16.
    return AppStyle::font (juce::jmin (16.0f, (float) buttonHeight * 0.6f), 0);
}

void EditorLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The text starts 14 px in and stops 32 px before the right edge, leaving room for the arrow
    // drawn at 13 to 21 px from that edge.
    label.setBounds (14, 1, juce::jmax (box.getWidth() - 46, 0), juce::jmax (box.getHeight() - 2, 0));
    label.setFont (AppStyle::font (13.0f, 0));
    label.setJustificationType (juce::Justification::centredLeft);
}

juce::TextLayout EditorLookAndFeel::createTooltipLayout (const juce::String& text, juce::Colour colour) const
{
    constexpr float maximumWidth = 400.0f;

    juce::AttributedString string;
    string.setJustification (juce::Justification::centred);
    string.append (text, AppStyle::font (tooltipTextHeight, 0), colour);

    juce::TextLayout layout;
    // Lines are balanced in length and kept within 400 px.
    layout.createLayoutWithBalancedLineLengths (string, maximumWidth);
    return layout;
}

juce::Rectangle<int> EditorLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPosition,
                                                                 juce::Rectangle<int> parentArea)
{
    // The colour does not affect the measured size, so any colour serves here.
    const auto layout = createTooltipLayout (tipText, juce::Colours::black);
    const auto w = (int) (layout.getWidth() + 14.0f);
    const auto h = (int) (layout.getHeight() + 6.0f);

    // In the right half of the parent, the tip sits 12 px left of the pointer, otherwise 24 px
    // right of it; in the lower half it sits 6 px above, otherwise 6 px below. It is then moved to
    // stay inside the parent area.
    return juce::Rectangle<int> (screenPosition.x > parentArea.getCentreX() ? screenPosition.x - (w + 12) : screenPosition.x + 24,
                                 screenPosition.y > parentArea.getCentreY() ? screenPosition.y - (h + 6) : screenPosition.y + 6,
                                 w, h)
        .constrainedWithin (parentArea);
}

void EditorLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto bounds = juce::Rectangle<int> (width, height).toFloat();
    constexpr float cornerSize = 5.0f;

    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds, cornerSize);

    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    g.drawRoundedRectangle (bounds.reduced (0.5f), cornerSize, 1.0f);

    createTooltipLayout (text, findColour (juce::TooltipWindow::textColourId)).draw (g, bounds);
}

} // namespace tandrel::ui

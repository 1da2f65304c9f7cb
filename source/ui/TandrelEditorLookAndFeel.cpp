/*
 * Draws combo boxes as rounded pills with a stroked down-chevron at the right, and gives popup
 * menus, combo boxes and text buttons the app font at fixed or height-derived sizes. JUCE calls
 * these overrides as the components paint and lay out. positionComboBoxText keeps the label's
 * right edge short of the chevron that drawComboBox strokes, so the two must change together.
 */
#include "ui/TandrelEditorLookAndFeel.h"

#include "ui/AppStyle.h"

TandrelEditorLookAndFeel::~TandrelEditorLookAndFeel() = default;

juce::Font TandrelEditorLookAndFeel::getPopupMenuFont()
{
    return AppStyle::font (13.0f, 0);
}

void TandrelEditorLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                                             int, int, int, int, juce::ComboBox& box)
{
    const auto w = (float) width;
    const auto h = (float) height;

    const auto outline = box.findColour (juce::ComboBox::outlineColourId);
    auto background = box.findColour (juce::ComboBox::backgroundColourId);

    // A pressed box blends 10% of the outline colour into its fill.
    if (isButtonDown)
        background = background.interpolatedWith (outline, 0.1f);

    g.setColour (background);
    // A corner radius of half the height makes both ends fully round.
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, h * 0.5f);

    g.setColour (outline);
    // The 2.5 px stroke is centred on a path inset by half its width, so it stays inside the
    // bounds. The radius shrinks by the same inset to stay concentric with the fill. jmax keeps
    // tiny boxes from getting negative sizes.
    g.drawRoundedRectangle (1.25f, 1.25f, juce::jmax (w - 2.5f, 0.0f), juce::jmax (h - 2.5f, 0.0f),
                            h * 0.5f - 1.25f, 2.5f);

    juce::Path arrow;
    // The chevron is 8 px wide, from w-21 to w-13, with its tip 5 px lower. For h = 30 its points
    // are (w-21, 13), (w-17, 18) and (w-13, 13).
    arrow.startNewSubPath (w - 21.0f, h * 0.5f - 2.0f);
    arrow.lineTo (w - 17.0f, h * 0.5f + 3.0f);
    arrow.lineTo (w - 13.0f, h * 0.5f - 2.0f);

    g.setColour (box.findColour (juce::ComboBox::arrowColourId));
    g.strokePath (arrow, juce::PathStrokeType (2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::Font TandrelEditorLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return AppStyle::font (13.0f, 0);
}

juce::Font TandrelEditorLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // The font is 60% of the button height, capped at 16: a 20 px button gets 12, and a 30 px one
    // gets 16.
    return AppStyle::font (juce::jmin (16.0f, (float) buttonHeight * 0.6f), 0);
}

void TandrelEditorLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label leaves 14 px on the left and 32 px on the right. For a 100 px box it spans x = 14
    // to 68, clear of the chevron starting at 79.
    label.setBounds (14, 1, juce::jmax (box.getWidth() - 46, 0), juce::jmax (box.getHeight() - 2, 0));
    label.setFont (AppStyle::font (13.0f, 0));
    label.setJustificationType (juce::Justification::centredLeft);
}

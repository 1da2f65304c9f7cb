#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tandrel::ui
{

//==============================================================================
/**
    The editor's look-and-feel: pill-shaped combo boxes and menus in the embedded font.
    The editor sets its default sans-serif typeface to AppStyle::typeface() and installs it
    on itself, so every framework-drawn text inside the editor uses the embedded font.
*/
class EditorLookAndFeel : public juce::LookAndFeel_V4
{
public:
    EditorLookAndFeel() = default;
    ~EditorLookAndFeel() override;

    juce::Font getPopupMenuFont() override;

    /** A rounded pill in the box's own colours with a small chevron; the button rectangle is unused. */
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;

    juce::Font getComboBoxFont (juce::ComboBox&) override;

    /** The framework's button text size, in the embedded font: JUCE 7 resolves a plain font through the
        default look-and-feel, which never sees the editor's typeface. */
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;

    /** Leaves 14 pixels on the left and 32 on the right (for the chevron) around the text. */
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    /** A tooltip's text, centred, in lines of at most 400 pixels, in the embedded font: the
        framework lays tooltips out in a bold system font that no look-and-feel can replace. */
    juce::TextLayout createTooltipLayout (const juce::String& text, juce::Colour) const;

    /** The tooltip window around createTooltipLayout, placed beside the pointer as the framework places it. */
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPosition,
                                           juce::Rectangle<int> parentArea) override;

    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    /** Height of the tooltip text. */
    static constexpr float tooltipTextHeight = 13.0f;
};

} // namespace tandrel::ui

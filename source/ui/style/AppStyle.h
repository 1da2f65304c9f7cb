#pragma once

#include "model/SoundRole.h"

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/**
    The editor's one visual vocabulary: the palette, the embedded UI font and the text style.
    Every panel refers to colours by these names and never repeats their values.
*/
namespace AppStyle
{

namespace Palette
{
    inline const juce::Colour canvasBackground         { 0xFFF1E8C3 };
    inline const juce::Colour controlBackground        { 0xFFF6EED4 };
    inline const juce::Colour borderSubtle             { 0x1F48443D };
    inline const juce::Colour borderStrong             { 0xFF48443D };
    inline const juce::Colour textPrimary              { 0xFF3B3732 };
    // Every text colour reads at 4.5:1 or better on the canvas and control backgrounds.
    inline const juce::Colour textSecondary            { 0xFF625946 };
    inline const juce::Colour textMuted                { 0xFF6C6250 };
    inline const juce::Colour footerLabel              { 0xFF6B5942 };
    inline const juce::Colour selectedFill             { 0xFFF2D15F };
    inline const juce::Colour mutedFill                { 0xFF9C3127 };
    inline const juce::Colour mutedControl             { 0xFFA3A3A3 };
    inline const juce::Colour warmAccentSurface        { 0xFFE9D798 };
    inline const juce::Colour soundAccentOrange        { 0xFFD97A2B };
    inline const juce::Colour soundAccentGreen         { 0xFF709948 };
    inline const juce::Colour soundAccentBlue          { 0xFF5B9BD5 };
    inline const juce::Colour feelSwingTrack           { 0xFF7F5A24 };
    inline const juce::Colour feelSwingLabel           { 0xFF7F5A24 };
    inline const juce::Colour feelPocketTrack          { 0xFF664522 };
    inline const juce::Colour feelPocketLabel          { 0xFF664522 };
    inline const juce::Colour doubleTimeEnabledTop     { 0xFFFFE37E };
    inline const juce::Colour doubleTimeDisabledTop    { 0xFFFBF0B8 };
    inline const juce::Colour doubleTimeDisabledBottom { 0xFFEAD78B };
    inline const juce::Colour doubleTimeBorder         { 0xE0857339 };
    inline const juce::Colour controlHighlight         { 0x8CFFFFFF };
    inline const juce::Colour neutralKnobFill          { 0xEBFFFFFF };
    inline const juce::Colour hiCutTop                 { 0xFF99B4EC };
    inline const juce::Colour hiCutBottom              { 0xFF819BD6 };
    inline const juce::Colour hiCutBorder              { 0xA64E5C76 };
} // namespace Palette

/** The colour that marks a role wherever the window shows it. */
inline juce::Colour colourForRole (tandrel::SoundRole role)
{
    switch (role)
    {
        case tandrel::SoundRole::accent: return Palette::soundAccentOrange;
        case tandrel::SoundRole::normal: return Palette::soundAccentGreen;
        case tandrel::SoundRole::ghost:  return Palette::soundAccentBlue;
    }

    return Palette::textPrimary;
}

/** The colour of a slot's sound: its role's, or the text colour for off. */
inline juce::Colour colourForSound (tandrel::SubdivisionSound sound)
{
    const auto role = tandrel::roleIndexForSound (sound);
    return role < 0 ? Palette::textPrimary : colourForRole ((tandrel::SoundRole) role);
}

/** The one UI typeface, made from the embedded font on first use and kept until the program ends. */
juce::Typeface::Ptr typeface();

/** The UI font at a height. Only the underlined flag (4) has an effect: there is a single embedded face. */
juce::Font font (float height, int styleFlags);

/** The smallest text the editor draws: its capitals are at least 6 pixels high at 1x. */
inline constexpr float smallTextHeight = 11.0f;

/** How one piece of text is drawn. */
struct TextStyle
{
    float height = 12.0f;
    juce::Colour colour;
    juce::Justification justification = juce::Justification::centredLeft;
    int fontStyle = 0;
};

} // namespace AppStyle

//==============================================================================
/** Drawing shared by the knobs, buttons and labels of the editor. */
namespace UiHelpers
{

/** The round face of a knob or button. A fully transparent border colour means no border. */
struct CircularControlStyle
{
    juce::Colour fillTop;
    juce::Colour fillBottom;
    juce::Colour outerBorder;
    juce::Colour innerBorder;
    float outerBorderThickness = 1.0f;
    float innerBorderInset = 0.0f;
    float innerBorderThickness = 1.0f;
};

/** Draws fitted text in the area (rounded to whole pixels) with the style's font, colour and placement. */
void drawText (juce::Graphics&, const juce::String& text, juce::Rectangle<float> area,
               const AppStyle::TextStyle&, int maximumLines);

/** The few characters a knob shows for a signed value: "0", "+3", "−2.5" (with a true minus sign). */
juce::String formatCompactControlValue (float value);

/** Draws formatCompactControlValue (value) centred in the area in the small text height. */
void drawCompactControlValue (juce::Graphics&, juce::Rectangle<float> area, float value, juce::Colour);

/** Paints a knob face: a vertical gradient with up to two outlines. */
void drawCircularControlShell (juce::Graphics&, juce::Rectangle<float> bounds, const CircularControlStyle&);

/** Angle of a knob pointer in screen radians: the proportion (clamped to 0..1) along the sweep. */
float rotaryPointerAngle (float proportion, float startAngle, float endAngle) noexcept;

/** Draws a knob pointer from the centre of bounds, width × lengthFactor long, at the proportion's angle. */
void drawRotaryPointerWithAngleRange (juce::Graphics&, juce::Rectangle<float> bounds, float proportion,
                                      juce::Colour, float thickness, float lengthFactor,
                                      float startAngle, float endAngle);

/** Every knob sweeps 300 degrees: from the lower left, through straight up, to the lower right. */
inline constexpr float knobStartAngle = juce::MathConstants<float>::twoPi / 3.0f;
inline constexpr float knobEndAngle = 7.0f * juce::MathConstants<float>::pi / 3.0f;

} // namespace UiHelpers

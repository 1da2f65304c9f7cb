/*
 * Makes the editor's one font from the embedded font data, plus small drawing helpers the panels
 * share: fitted text, the signed value a knob shows, a knob's round face and its pointer. font()
 * always starts from typeface(), so all text drawn through it uses the embedded face at the
 * requested height. drawCompactControlValue chains formatCompactControlValue into drawText, and
 * drawRotaryPointerWithAngleRange takes its direction from rotaryPointerAngle.
 */
#include "ui/style/AppStyle.h"

#include "BinaryData.h"

#include <cmath>

namespace AppStyle
{

juce::Typeface::Ptr typeface()
{
    // A function-local static: created once, safely, by whichever thread asks first.
    static const juce::Typeface::Ptr embedded =
        juce::Typeface::createSystemTypefaceFor (BinaryData::QuicksandMedium_ttf,
                                                 (size_t) BinaryData::QuicksandMedium_ttfSize);
    return embedded;
}

juce::Font font (float height, int styleFlags)
{
    // Only the underlined flag is honoured, so the bold that drawCompactControlValue passes draws
    // in the same single face.
    auto result = juce::Font (typeface()).withHeight (height);

    // Bold and italic would ask for faces the embedded font does not have; underlining is drawn.
    if ((styleFlags & juce::Font::underlined) != 0)
        result.setUnderline (true);

    return result;
}

} // namespace AppStyle

namespace UiHelpers
{

void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
               const AppStyle::TextStyle& style, int maximumLines)
{
    g.setColour (style.colour);
    g.setFont (AppStyle::font (style.height, style.fontStyle));
    g.drawFittedText (text, area.toNearestInt(), style.justification, maximumLines);
}

juce::String formatCompactControlValue (float value)
{
    const auto v = (double) value;
    constexpr double hidden = 0.05;

    // Values within 0.05 of zero show as "0", and values within 0.05 of a whole number show that
    // number. For example, 0.04 gives "0", 2.96 gives "+3", and −2.46 gives "−2.5" (|−2.46| × 10 =
    // 24.6, rounded to 25, then divided by 10).
    if (std::abs (v) < hidden)
        return "0";

    const juce::String sign = v > 0.0 ? juce::String ("+") : juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92"));
    const auto nearestWhole = std::round (v);

    if (std::abs (v - nearestWhole) < hidden)
        return sign + juce::String ((int) std::abs (nearestWhole));

    return sign + juce::String (std::round (std::abs (v) * 10.0) / 10.0, 1);
}

void drawCompactControlValue (juce::Graphics& g, juce::Rectangle<float> area, float value, juce::Colour colour)
{
    drawText (g, formatCompactControlValue (value), area,
              { AppStyle::smallTextHeight, colour, juce::Justification::centred, juce::Font::bold }, 1);
}

void drawCircularControlShell (juce::Graphics& g, juce::Rectangle<float> bounds, const CircularControlStyle& style)
{
    g.setGradientFill ({ style.fillTop, bounds.getCentreX(), bounds.getY(),
                         style.fillBottom, bounds.getCentreX(), bounds.getBottom(), false });
    g.fillEllipse (bounds);

    if (! style.outerBorder.isTransparent())
    {
        g.setColour (style.outerBorder);
        g.drawEllipse (bounds, style.outerBorderThickness);
    }

    if (! style.innerBorder.isTransparent())
    {
        const auto inset = style.innerBorderInset;
        // The inner outline is inset by the same amount on every side; jmax keeps its size at zero
        // when the inset exceeds half the bounds.
        const juce::Rectangle<float> inner (bounds.getX() + inset, bounds.getY() + inset,
                                            juce::jmax (0.0f, bounds.getWidth() - 2.0f * inset),
                                            juce::jmax (0.0f, bounds.getHeight() - 2.0f * inset));
        g.setColour (style.innerBorder);
        g.drawEllipse (inner, style.innerBorderThickness);
    }
}

float rotaryPointerAngle (float proportion, float startAngle, float endAngle) noexcept
{
    // A negative proportion gives the start angle and anything above 1 gives the end. With the
    // knob angles 2π/3 and 7π/3, a proportion of 0.5 gives 3π/2: the sine is −1, which points
    // straight up because screen y grows downward.
    if (proportion < 0.0f)
        return startAngle;

    return startAngle + juce::jmin (proportion, 1.0f) * (endAngle - startAngle);
}

void drawRotaryPointerWithAngleRange (juce::Graphics& g, juce::Rectangle<float> bounds, float proportion,
                                      juce::Colour colour, float thickness, float lengthFactor,
                                      float startAngle, float endAngle)
{
    const auto angle = rotaryPointerAngle (proportion, startAngle, endAngle);
    const auto length = bounds.getWidth() * lengthFactor;
    const auto centre = bounds.getCentre();

    juce::Path pointer;
    pointer.startNewSubPath (centre);
    pointer.lineTo (centre.x + length * std::cos (angle), centre.y + length * std::sin (angle));

    g.setColour (colour);
    g.strokePath (pointer, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

} // namespace UiHelpers

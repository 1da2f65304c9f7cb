/*
 * Draws a role's pitch knob and turns vertical drags and keys into semitone values through
 * ValueControl, which owns the press, the edit and the writes. On a press, ValueControl calls
 * pressStarted and then valueForDrag with the same event, and the atPress flag makes that first
 * call write nothing. Later drags add up in dragValue step by step from pixel moves, and the value
 * written comes from pitchToWrite in its coarse or fine form.
 */
#include "ui/controls/PitchKnob.h"

#include "ui/style/AppStyle.h"
#include "ui/controls/ControlMappings.h"
#include "ui/style/LevelControlsLayout.h"
#include <cmath>
#include <utility>

namespace
{
    /** The role colour with each of red, green and blue scaled by 25/29 (truncated). */
    juce::Colour darkenedOutline (juce::Colour colour) noexcept
    {
        constexpr float factor = 0.8620690107345581f;
        return juce::Colour ((juce::uint8) ((float) colour.getRed() * factor),
                             (juce::uint8) ((float) colour.getGreen() * factor),
                             (juce::uint8) ((float) colour.getBlue() * factor),
                             (juce::uint8) 0xEB);
    }
} // namespace

namespace tandrel::ui
{

//==============================================================================
PitchKnob::PitchKnob (ControlledValue& pitch, std::vector<ControlledValue*> otherRolesPitches,
                      const juce::String& roleName, juce::Colour roleColour)
    : ValueControl (pitch, roleName + " pitch"), colour (roleColour)
{
    // These are the values an Alt press or Alt key writes along with this role's pitch.
    setLinkedValues (std::move (otherRolesPitches));
    // Steps are fractions of travel: over the 24-semitone range, travel 0.5 (0 semitones) plus
    // 1/24 gives 0.5417, which fromTravel maps back to +1 semitone; the other steps give a
    // hundredth and an octave the same way.
    keySteps = { 1.0f / 24.0f, 0.01f / 24.0f, 12.0f / 24.0f };
    setTooltip (roleName + " pitch: drag up or down; double-click for 0."
                " Hold Shift for fine steps, Alt to change all three sounds at once.");
}

void PitchKnob::paint (juce::Graphics& g)
{
    // Inset by 4 pixels and never negative: bounds of 40 by 30 give a 26-pixel face centred in
    // them.
    const auto diameter = (float) juce::jmax (juce::jmin (getWidth(), getHeight()) - 4, 0);
    const auto face = juce::Rectangle<float> (diameter, diameter).withCentre (getLocalBounds().toFloat().getCentre());

    UiHelpers::CircularControlStyle style;
    style.fillTop = colour.withAlpha ((juce::uint8) 0x3D);
    style.fillBottom = colour.withAlpha ((juce::uint8) 0x1F);
    style.outerBorder = darkenedOutline (colour);
    style.innerBorder = juce::Colours::transparentBlack;
    style.outerBorderThickness = 1.4f;
    UiHelpers::drawCircularControlShell (g, face, style);

    const auto pitch = getControlledValue().get();

    if (isShowingValue())
        UiHelpers::drawCompactControlValue (g, face, pitch, AppStyle::Palette::textPrimary);
    else
        UiHelpers::drawRotaryPointerWithAngleRange (g, face, tandrel::ui::pitchToPosition (pitch),
                                                    juce::Colours::white.withAlpha ((juce::uint8) 0xF2), 2.3f, 0.31f,
                                                    UiHelpers::knobStartAngle, UiHelpers::knobEndAngle);
}

void PitchKnob::pressStarted (const juce::MouseEvent& event)
{
    lastDragPoint = event.position;
    dragValue = getControlledValue().get();
    fineMode = event.mods.isShiftDown();
    atPress = true;
}

std::optional<float> PitchKnob::valueForDrag (const juce::MouseEvent& event)
{
    if (std::exchange (atPress, false))
        return std::nullopt;

    const auto fine = event.mods.isShiftDown();

    // Switching between coarse and fine continues from what is stored, not from the running value.
    if (fine != fineMode)
        dragValue = getControlledValue().get();

    // Screen y grows downward, so a move up by 5 pixels gives +5; each step is measured from the
    // previous event, not from the press.
    const auto upward = lastDragPoint.y - event.position.y;
    dragValue = tandrel::ui::pitchAfterDragStep (dragValue, upward, fine);

    lastDragPoint = event.position;
    fineMode = fine;

    return tandrel::ui::pitchToWrite (dragValue, fine);
}

float PitchKnob::roundKeyedValue (float semitones, bool fine) const
{
    // With Shift, 1.234 becomes 1.23; without it, 1.6 becomes 2.
    return fine ? std::round (semitones * 100.0f) / 100.0f : std::round (semitones);
}

} // namespace tandrel::ui

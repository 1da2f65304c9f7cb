#include "ui/controls/PitchKnob.h"

#include "ui/style/AppStyle.h"
#include "ui/controls/ControlMappings.h"
#include "ui/style/LevelControlsLayout.h"
#include "ui/controls/ParameterEdits.h"
#include <utility>

namespace
{
    constexpr int numRoles = ClickTrackProcessor::numRoles;

    juce::String roleName (int role)
    {
        return tandrel::getRoleTitle ((tandrel::SoundRole) role);
    }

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
PitchKnob::PitchKnob (ClickTrackProcessor& p, int roleIndex, juce::Colour roleColour)
    : processor (p), role (juce::jlimit (0, numRoles - 1, roleIndex)), colour (roleColour)
{
    setTooltip (roleName (role) + " pitch: drag up or down; double-click for 0."
                " Hold Shift for fine steps, Alt to change all three sounds at once.");
}

PitchKnob::~PitchKnob()
{
    tellHostOfEdit();
}

void PitchKnob::tellHostOfEdit()
{
    if (std::exchange (editedDuringPress, false))
        tandrel::ui::tellHostSavedStateChanged (processor);
}

float PitchKnob::readPitch() const
{
    return tandrel::ui::clampPitch (processor.getSettings().getPitchSemitones ((size_t) role));
}

void PitchKnob::writePitch (float semitones, bool allRoles)
{
    const auto value = tandrel::ui::clampPitch (semitones);

    for (int r = 0; r < numRoles; ++r)
        if (allRoles || r == role)
            if (processor.getSettings().setPitchSemitones ((size_t) r, value))
                editedDuringPress = true;
}

void PitchKnob::paint (juce::Graphics& g)
{
    const auto diameter = (float) juce::jmax (juce::jmin (getWidth(), getHeight()) - 4, 0);
    const auto face = juce::Rectangle<float> (diameter, diameter).withCentre (getLocalBounds().toFloat().getCentre());

    UiHelpers::CircularControlStyle style;
    style.fillTop = colour.withAlpha ((juce::uint8) 0x3D);
    style.fillBottom = colour.withAlpha ((juce::uint8) 0x1F);
    style.outerBorder = darkenedOutline (colour);
    style.innerBorder = juce::Colours::transparentBlack;
    style.outerBorderThickness = 1.4f;
    UiHelpers::drawCircularControlShell (g, face, style);

    const auto pitch = readPitch();

    if (isShowingValue())
        UiHelpers::drawCompactControlValue (g, face, pitch, AppStyle::Palette::textPrimary);
    else
        UiHelpers::drawRotaryPointerWithAngleRange (g, face, tandrel::ui::pitchToPosition (pitch),
                                                    juce::Colours::white.withAlpha ((juce::uint8) 0xF2), 2.3f, 0.31f,
                                                    UiHelpers::knobStartAngle, UiHelpers::knobEndAngle);
}

void PitchKnob::mouseDown (const juce::MouseEvent& event)
{
    beginPress();
    lastDragPoint = event.position;
    dragValue = readPitch();
    applyToAllRoles = event.mods.isAltDown();
    fineMode = event.mods.isShiftDown();
}

void PitchKnob::mouseDrag (const juce::MouseEvent& event)
{
    const auto fine = event.mods.isShiftDown();

    // Switching between coarse and fine continues from what is stored, not from the running value.
    if (fine != fineMode)
        dragValue = readPitch();

    const auto upward = lastDragPoint.y - event.position.y;
    dragValue = tandrel::ui::pitchAfterDragStep (dragValue, upward, fine);

    lastDragPoint = event.position;
    fineMode = fine;

    writePitch (tandrel::ui::pitchToWrite (dragValue, fine), applyToAllRoles);
    notifyChange();
}

void PitchKnob::mouseDoubleClick (const juce::MouseEvent& event)
{
    writePitch (0.0f, event.mods.isAltDown());
    notifyChange();
}

} // namespace tandrel::ui

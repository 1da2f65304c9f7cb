/*
 * Drives and draws one role's fader on top of ValueControl, which handles the drag, the edits, the
 * keys and accessibility. This class only decides where a press counts and which volume a pointer
 * height means. Every geometry query calls computeVolumeStripGeometry again with the current size,
 * so nothing goes stale after a resize. A press in the mute area goes to the MuteButton and opens
 * no edit. Painting reads the volume as a percent, along with the mute and the master level. It
 * greys the strip when nothing of the role can be heard and shows a readout only during a mouse
 * press.
 */
#include "ui/controls/VolumeStrip.h"

#include "ui/style/AppStyle.h"
#include "ui/controls/ControlMappings.h"
#include "ui/style/LevelControlsLayout.h"
#include "ui/controls/ParameterEdits.h"

namespace tandrel::ui
{

//==============================================================================
VolumeStrip::VolumeStrip (Parameters parameters, const juce::String& roleName, juce::Colour roleColour)
    : ValueControl (parameters.volume, roleName + " volume"),
      master (parameters.master),
      colour (roleColour),
      muteButton (parameters.mute, std::move (parameters.otherMutes), roleName)
{
    // These are the values that an Alt press or Alt key moves along with this fader.
    setLinkedValues (std::move (parameters.otherVolumes));
    setTooltip (roleName + " volume: drag the fader; double-click for 0 dB. M mutes the sound."
                " Hold Alt to change all three sounds at once.");

    // A mute toggle does not pass through ValueControl's write, so the strip raises onChange
    // itself. It also repaints, because the mute fills the M box and can grey the whole strip.
    muteButton.onChange = [this]
    {
        if (onChange != nullptr)
            onChange();

        repaint();
    };
    addAndMakeVisible (muteButton);
}

bool VolumeStrip::isInactive() const
{
    const auto masterSilent = tandrel::ui::isMasterSilent (master.get());
    const auto silentVolume = getControlledValue().get() <= 0.0f;
    // Any one of the three silences the role. The volume test uses <= 0, so a volume of exactly 0
    // counts as inactive.
    return masterSilent || muteButton.isOn() || silentVolume;
}

juce::String VolumeStrip::getReadoutText() const
{
    // Key edits open an edit but never set the shown flag, so only a mouse press with an open edit
    // produces a readout.
    return isEditing() && isShowingValue() ? getControlledValue().getText() : juce::String();
}

void VolumeStrip::resized()
{
    const auto geometry = tandrel::ui::computeVolumeStripGeometry (getWidth(), getHeight());
    // Rounds the fractional press area outward to whole pixels, so the button covers all of it.
    muteButton.setBounds (geometry.mutePressArea.getSmallestIntegerContainer());
}

bool VolumeStrip::isOnValue (juce::Point<float> position) const
{
    // A press outside the fader's drag area, such as in the gap below the mute button, starts no
    // edit.
    return tandrel::ui::containsPoint (tandrel::ui::computeVolumeStripGeometry (getWidth(), getHeight()).faderDragArea, position);
}

bool VolumeStrip::resetsAt (juce::Point<float> position) const
{
    // Double-clicks use their own area, which can differ from the drag area.
    return tandrel::ui::containsPoint (tandrel::ui::computeVolumeStripGeometry (getWidth(), getHeight()).doubleClickArea, position);
}

juce::Rectangle<float> VolumeStrip::getFocusArea() const
{
    // The keyboard focus area is the same as the fader's drag area.
    return tandrel::ui::computeVolumeStripGeometry (getWidth(), getHeight()).faderDragArea;
}

std::optional<float> VolumeStrip::valueForDrag (const juce::MouseEvent& event)
{
    // Outside the fader's drag area the fader stays where it is, and follows again on return.
    if (! isOnValue (event.position))
        return std::nullopt;

    const auto geometry = tandrel::ui::computeVolumeStripGeometry (getWidth(), getHeight());
    // The pointer height gives the volume directly. This is unlike the default valueForDrag, which
    // adds the drag distance to the travel at the press, so a press alone jumps the fader to the
    // pointer.
    return (float) tandrel::ui::volumePercentForPointerY (event.position.y, geometry.faderLength);
}

void VolumeStrip::mouseDown (const juce::MouseEvent& event)
{
    const auto geometry = tandrel::ui::computeVolumeStripGeometry (getWidth(), getHeight());

    // The mute button takes no mouse of its own: the strip hands it the press, which then never
    // moves the fader, however far the pointer travels.
    if (tandrel::ui::containsPoint (geometry.mutePressArea, event.position))
    {
        // Alt goes with the press so that one click mutes or unmutes all three roles. The return
        // keeps ValueControl from opening a volume edit.
        muteButton.press (event.mods.isAltDown());
        return;
    }

    ValueControl::mouseDown (event);
}

void VolumeStrip::setSounding (bool isSounding)
{
    // The dot is updated on every sounding change from the panel, so repainting only on a real
    // change avoids redrawing unchanged strips.
    if (sounding != isSounding)
    {
        sounding = isSounding;
        repaint();
    }
}

void VolumeStrip::paint (juce::Graphics& g)
{
    namespace Palette = AppStyle::Palette;

    const auto geometry = tandrel::ui::computeVolumeStripGeometry (getWidth(), getHeight());
    const auto inactive = isInactive();
    // When inactive, the groove, thumb and dot are drawn in the muted colour, but the glow below
    // still needs the role colour.
    const auto drawingColour = inactive ? Palette::mutedControl : colour;
    const auto muted = muteButton.isOn();

    g.setColour (muted ? Palette::mutedFill : Palette::canvasBackground);
    g.fillRoundedRectangle (geometry.muteButton, 7.0f);
    g.setColour (Palette::textSecondary);
    g.drawRoundedRectangle (geometry.muteButton, 7.0f, 1.8f);
    g.setColour (muted ? juce::Colours::white : Palette::textSecondary);
    g.setFont (juce::Font (12.5f, juce::Font::bold));
    g.drawText ("M", geometry.muteButton, juce::Justification::centred, false);

    g.setColour (drawingColour.withAlpha ((juce::uint8) 0xEB));
    g.fillRect (geometry.groove);

    // The thumb takes a fraction of the travel: a volume of 50 places it at 0.5.
    const auto thumb = geometry.thumbFor (getControlledValue().get() / 100.0f);
    g.setColour (Palette::canvasBackground);
    g.fillRect (thumb);
    g.setColour (drawingColour);
    g.drawRect (thumb, 2.5f);

    const auto dot = geometry.dotCentre;

    // The radial glow fades from the role colour to fully transparent 20 pixels from the dot. The
    // 40-pixel square covers that whole radius.
    if (! inactive && sounding)
    {
        g.setGradientFill ({ colour.withAlpha ((juce::uint8) 0x33), dot,
                             colour.withAlpha ((juce::uint8) 0), dot.translated (20.0f, 0.0f), true });
        g.fillRect (juce::Rectangle<float> (40.0f, 40.0f).withCentre (dot));
    }

    g.setColour (drawingColour);
    g.fillEllipse (juce::Rectangle<float> (tandrel::ui::activityDotDiameter, tandrel::ui::activityDotDiameter).withCentre (dot));

    if (const auto readout = getReadoutText(); readout.isNotEmpty())
    {
        // Beside the thumb, above it unless that would leave the groove.
        constexpr float readoutHeight = 16.0f;
        // Example: with the thumb top at y 30 and the groove top at 20, 30 - 16 - 3 = 11 is less
        // than 20, so the readout goes below the thumb.
        const auto above = thumb.getY() - readoutHeight - 3.0f >= geometry.groove.getY();
        // The box spans the strip's width less 4 pixels, clamped at 0, centred on the thumb and 3
        // pixels clear of it.
        const auto box = juce::Rectangle<float> (juce::jmax ((float) getWidth() - 4.0f, 0.0f), readoutHeight)
                             .withCentre ({ thumb.getCentreX(), above ? thumb.getY() - 3.0f - readoutHeight / 2.0f
                                                                      : thumb.getBottom() + 3.0f + readoutHeight / 2.0f });
        g.setColour (Palette::controlBackground);
        g.fillRoundedRectangle (box, 5.0f);
        g.setColour (colour);
        // Shrinking by half a pixel keeps the 1-pixel outline inside the filled box.
        g.drawRoundedRectangle (box.reduced (0.5f), 5.0f, 1.0f);
        UiHelpers::drawText (g, readout, box, { AppStyle::smallTextHeight, Palette::textPrimary, juce::Justification::centred, 0 }, 1);
    }
}

} // namespace tandrel::ui

/*
 * Provides the per-role volume strip, the panel that holds three strips, and the pitch knob, all
 * reading and writing the processor's settings. Each strip repaints from the current parameters:
 * mute button, groove, thumb, and an activity dot driven by lastTriggeredSlot. Its mouse handlers
 * write the mute and volume parameters inside begin/end gestures, with Alt applying to all roles.
 * The panel's 33 ms timer repaints the strips so the dots keep up with playback. The knob changes
 * pitch by vertical drag, writes through setPitchSemitones and tells the host once, when the press
 * ends. A timer closes the pressed display when a release is missed.
 */
#include "ui/TandrelVolumeControls.h"

#include "ui/AppStyle.h"
#include "ui/ControlMappings.h"
#include "ui/LevelControlsLayout.h"
#include "ui/ParameterEdits.h"

#include <utility>

namespace
{
    constexpr int numRoles = ClickTrackProcessor::numRoles;
    // 33 ms gives about 30 repaints a second. The pitch knob uses the same interval for its
    // release check.
    constexpr int pressTimerMs = 33;

    /** The packed last-triggered word: bit 0 set, bit 1 audible, bits 2-3 the slot's sound. */
    bool isSoundingNow (uint32_t lastTriggered, tandrel::SubdivisionSound sound) noexcept
    {
        // Example: the word 11 (binary 1011) has bits 0 and 1 set, and (11 >> 2) & 3 = 2, so it
        // matches a sound whose int value is 2.
        return (lastTriggered & 1u) != 0 && (lastTriggered & 2u) != 0
            && (int) ((lastTriggered >> 2) & 3u) == (int) sound;
    }

    juce::String roleName (int role)
    {
        // Any role other than 0 or 1 is named "Ghost".
        return role == 0 ? "Accent" : role == 1 ? "Normal" : "Ghost";
    }

    /** The role colour with each of red, green and blue scaled by 25/29 (truncated). */
    juce::Colour darkenedOutline (juce::Colour colour) noexcept
    {
        // Example: a red of 200 becomes 172.41, truncated to 172. Alpha is always 0xEB, whatever
        // the input's alpha.
        constexpr float factor = 0.8620690107345581f;
        return juce::Colour ((juce::uint8) ((float) colour.getRed() * factor),
                             (juce::uint8) ((float) colour.getGreen() * factor),
                             (juce::uint8) ((float) colour.getBlue() * factor),
                             (juce::uint8) 0xEB);
    }
}

//==============================================================================
TandrelVolumeStrip::TandrelVolumeStrip (ClickTrackProcessor& p, int roleIndex,
                                        tandrel::SubdivisionSound soundOfRole, juce::Colour roleColour)
    : processor (p), role (juce::jlimit (0, numRoles - 1, roleIndex)), sound (soundOfRole), colour (roleColour)
{
    // The role is clamped in the initialiser to 0..numRoles-1, so an out-of-range index ends up as
    // the nearest valid role.
    setTooltip (roleName (role) + " volume: drag the fader; double-click for 0 dB. M mutes the sound."
                " Hold Alt to change all three sounds at once.");
}

TandrelVolumeStrip::~TandrelVolumeStrip()
{
    // A host that closes the window mid-drag sends no release; left open, the gesture would
    // keep the parameter in touch mode for the rest of the session.
    endOpenGestures();
}

bool TandrelVolumeStrip::isInactive() const
{
    const auto* master = processor.getSettings().getMasterGainParameter();
    const auto* volume = processor.getSettings().getVolumeParameter ((size_t) role);

    // A missing master or volume parameter does not by itself make the role inactive.
    const auto masterSilent = master != nullptr && tandrel::ui::isMasterSilent (master->get());
    const auto muted = tandrel::ui::isMuted (processor.getSettings().getMuteParameter ((size_t) role));
    const auto silentVolume = volume != nullptr && volume->get() <= 0.0f;
    return masterSilent || muted || silentVolume;
}

juce::String TandrelVolumeStrip::getReadoutText() const
{
    const auto* volume = processor.getSettings().getVolumeParameter ((size_t) role);
    // The readout exists only while a fader drag is open, so it disappears once endOpenGestures
    // clears the flag and mouseUp repaints.
    return dragging && volume != nullptr ? volume->getCurrentValueAsText() : juce::String();
}

void TandrelVolumeStrip::paint (juce::Graphics& g)
{
    namespace Palette = AppStyle::Palette;

    // The geometry is recomputed from the current size on every paint and every mouse event, so
    // nothing is cached between layouts.
    const auto geometry = tandrel::ui::computeVolumeStripGeometry (getWidth(), getHeight());
    const auto inactive = isInactive();
    // An inactive role draws its groove, thumb and dot in the muted colour. The mute button's fill
    // depends only on the mute state.
    const auto drawingColour = inactive ? Palette::mutedControl : colour;
    const auto muted = tandrel::ui::isMuted (processor.getSettings().getMuteParameter ((size_t) role));

    g.setColour (muted ? Palette::mutedFill : Palette::canvasBackground);
    g.fillRoundedRectangle (geometry.muteButton, 7.0f);
    g.setColour (Palette::textSecondary);
    g.drawRoundedRectangle (geometry.muteButton, 7.0f, 1.8f);
    g.setColour (muted ? juce::Colours::white : Palette::textSecondary);
    g.setFont (juce::Font (12.5f, juce::Font::bold));
    g.drawText ("M", geometry.muteButton, juce::Justification::centred, false);

    g.setColour (drawingColour.withAlpha ((juce::uint8) 0xEB));
    g.fillRect (geometry.groove);

    const auto* volume = processor.getSettings().getVolumeParameter ((size_t) role);
    // The volume is a 0..100 percentage mapped to 0..1 for the thumb, so 50 places it halfway. A
    // missing parameter puts it at 0.
    const auto thumb = geometry.thumbFor (volume != nullptr ? volume->get() / 100.0f : 0.0f);
    g.setColour (Palette::canvasBackground);
    g.fillRect (thumb);
    g.setColour (drawingColour);
    g.drawRect (thumb, 2.5f);

    const auto dot = geometry.dotCentre;

    // The glow is a radial gradient that fades from alpha 0x33 at the dot to nothing 20 px away.
    // It is filled in a 40 px square, so the square's corners stay clear.
    if (! inactive && isSoundingNow (processor.lastTriggeredSlot.load(), sound))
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
        // Example: with the groove top at 30 and the thumb top at 40, 40 - 16 - 3 = 21 is above
        // the groove, so the box goes below the thumb.
        const auto above = thumb.getY() - readoutHeight - 3.0f >= geometry.groove.getY();
        // The box is the strip's width minus 4 px, never negative, and sits 3 px clear of the
        // thumb.
        const auto box = juce::Rectangle<float> (juce::jmax ((float) getWidth() - 4.0f, 0.0f), readoutHeight)
                             .withCentre ({ thumb.getCentreX(), above ? thumb.getY() - 3.0f - readoutHeight / 2.0f
                                                                      : thumb.getBottom() + 3.0f + readoutHeight / 2.0f });
        g.setColour (Palette::controlBackground);
        g.fillRoundedRectangle (box, 5.0f);
        g.setColour (colour);
        g.drawRoundedRectangle (box.reduced (0.5f), 5.0f, 1.0f);
        UiHelpers::drawText (g, readout, box, { AppStyle::smallTextHeight, Palette::textPrimary, juce::Justification::centred, 0 }, 1);
    }
}

void TandrelVolumeStrip::mouseDown (const juce::MouseEvent& event)
{
    const auto geometry = tandrel::ui::computeVolumeStripGeometry (getWidth(), getHeight());
    // This is decided once per press; mouseDrag reads it so that a press on the mute button never
    // moves the fader.
    pressStartedOnMuteButton = tandrel::ui::containsPoint (geometry.mutePressArea, event.position);

    if (pressStartedOnMuteButton)
    {
        // The target is the inverse of this strip's own mute. With Alt, every role is set to that
        // one value rather than each being toggled.
        const auto muted = ! tandrel::ui::isMuted (processor.getSettings().getMuteParameter ((size_t) role));
        const auto allRoles = event.mods.isAltDown();

        // All begins come before any write, and all ends after every write, so each chosen
        // parameter gets one complete gesture.
        for (int r = 0; r < numRoles; ++r)
            if (allRoles || r == role)
                tandrel::ui::beginGesture (processor.getSettings().getMuteParameter ((size_t) r));

        for (int r = 0; r < numRoles; ++r)
            if (allRoles || r == role)
                tandrel::ui::writeMuteState (processor.getSettings().getMuteParameter ((size_t) r), muted);

        for (int r = 0; r < numRoles; ++r)
            if (allRoles || r == role)
                tandrel::ui::endGesture (processor.getSettings().getMuteParameter ((size_t) r));

        notifyChanged();
        return;
    }

    // Alt is read only at the press. endOpenGestures closes gestures for the same set of roles
    // that were opened.
    applyToAllRoles = event.mods.isAltDown();
    updateFromDragPosition (event.position, getWidth(), getHeight());
}

void TandrelVolumeStrip::mouseDrag (const juce::MouseEvent& event)
{
    if (! pressStartedOnMuteButton)
        updateFromDragPosition (event.position, getWidth(), getHeight());
}

void TandrelVolumeStrip::updateFromDragPosition (juce::Point<float> position, int width, int height)
{
    const auto geometry = tandrel::ui::computeVolumeStripGeometry (width, height);

    // A pointer outside the drag area changes nothing. A drag that wanders out keeps its gesture
    // open and its value frozen until it returns.
    if (! tandrel::ui::containsPoint (geometry.faderDragArea, position))
        return;

    // Gestures start at the first in-area position, not at the press. The dragging flag tells
    // endOpenGestures there is something to close.
    if (! dragging)
    {
        for (int r = 0; r < numRoles; ++r)
            if (applyToAllRoles || r == role)
                tandrel::ui::beginGesture (processor.getSettings().getVolumeParameter ((size_t) r));

        dragging = true;
    }

    // The pointer's y within the fader length is turned into a volume percentage, and every chosen
    // role gets that same value.
    const auto percent = (float) tandrel::ui::volumePercentForPointerY (position.y, geometry.faderLength);

    for (int r = 0; r < numRoles; ++r)
        if (applyToAllRoles || r == role)
            tandrel::ui::writeParameterValue (processor.getSettings().getVolumeParameter ((size_t) r), percent);

    notifyChanged();
}

void TandrelVolumeStrip::endOpenGestures()
{
    // Without an open drag this does nothing, so the destructor, mouseUp and double-click can all
    // call it without ending a gesture that was never begun.
    if (! dragging)
        return;

    for (int r = 0; r < numRoles; ++r)
        if (applyToAllRoles || r == role)
            tandrel::ui::endGesture (processor.getSettings().getVolumeParameter ((size_t) r));

    dragging = false;
    // Clearing the Alt choice keeps a later drag from inheriting it.
    applyToAllRoles = false;
}

void TandrelVolumeStrip::mouseUp (const juce::MouseEvent&)
{
    endOpenGestures();
    pressStartedOnMuteButton = false;
    // The repaint removes the readout and redraws the thumb without the drag state.
    repaint();
}

void TandrelVolumeStrip::mouseDoubleClick (const juce::MouseEvent& event)
{
    const auto geometry = tandrel::ui::computeVolumeStripGeometry (getWidth(), getHeight());

    // Double-clicks count only inside their own area, which is checked separately from the drag
    // area.
    if (! tandrel::ui::containsPoint (geometry.doubleClickArea, event.position))
        return;

    // The double-click's own press may already have opened a drag gesture. It is closed first so
    // that the reset gets its own gestures.
    endOpenGestures();

    const auto allRoles = event.mods.isAltDown();

    for (int r = 0; r < numRoles; ++r)
    {
        if (! (allRoles || r == role))
            continue;

        auto* volume = processor.getSettings().getVolumeParameter ((size_t) r);
        tandrel::ui::beginGesture (volume);
        // unityVolumePercent is the 0 dB setting. Each role gets a complete begin, write and end
        // of its own.
        tandrel::ui::writeParameterValue (volume, tandrel::ui::unityVolumePercent);
        tandrel::ui::endGesture (volume);
    }

    notifyChanged();
}

void TandrelVolumeStrip::notifyChanged()
{
    if (onChange != nullptr)
        onChange();

    repaint();
}

//==============================================================================
TandrelVolumePanel::TandrelVolumePanel (ClickTrackProcessor& p)
    : processor (p),
      accentStrip (p, 0, tandrel::SubdivisionSound::orange, AppStyle::Palette::soundAccentOrange),
      normalStrip (p, 1, tandrel::SubdivisionSound::green, AppStyle::Palette::soundAccentGreen),
      ghostStrip (p, 2, tandrel::SubdivisionSound::blue, AppStyle::Palette::soundAccentBlue)
{
    // Each strip forwards to the panel's onChange, which is checked when the strip fires.
    for (auto* strip : { &accentStrip, &normalStrip, &ghostStrip })
    {
        strip->onChange = [this]
        {
            if (onChange != nullptr)
                onChange();
        };
        addAndMakeVisible (*strip);
    }

    // The timer runs for the panel's whole life, whether or not anything is playing.
    startTimer (pressTimerMs);
}

TandrelVolumePanel::~TandrelVolumePanel()
{
    // Stopping the timer first keeps callbacks from reaching strips that are being torn down.
    stopTimer();
}

TandrelVolumeStrip& TandrelVolumePanel::getStrip (int roleIndex) noexcept
{
    // Any index other than 0 or 1, negatives included, returns the ghost strip.
    switch (roleIndex)
    {
        case 0:  return accentStrip;
        case 1:  return normalStrip;
        default: return ghostStrip;
    }
}

void TandrelVolumePanel::resized()
{
    const auto bounds = tandrel::ui::layOutVolumeStrips (getWidth(), getHeight());
    accentStrip.setBounds (bounds[0]);
    normalStrip.setBounds (bounds[1]);
    ghostStrip.setBounds (bounds[2]);
}

// The strips repaint every tick even when nothing changed, since the activity dots follow
// lastTriggeredSlot, which the panel never compares.
void TandrelVolumePanel::timerCallback()
{
    accentStrip.repaint();
    normalStrip.repaint();
    ghostStrip.repaint();
}

//==============================================================================
TandrelPitchKnob::TandrelPitchKnob (ClickTrackProcessor& p, int roleIndex, juce::Colour roleColour)
    : processor (p), role (juce::jlimit (0, numRoles - 1, roleIndex)), colour (roleColour)
{
    setTooltip (roleName (role) + " pitch: drag up or down; double-click for 0."
                " Hold Shift for fine steps, Alt to change all three sounds at once.");
}

TandrelPitchKnob::~TandrelPitchKnob()
{
    stopTimer();
    // A knob destroyed during a press still reports its edit to the host.
    tellHostOfEdit();
}

void TandrelPitchKnob::tellHostOfEdit()
{
    // std::exchange clears the flag and returns its old value, so each press leads to at most one
    // notification.
    if (std::exchange (editedDuringPress, false))
        tandrel::ui::tellHostSavedStateChanged (processor);
}

float TandrelPitchKnob::readPitch() const
{
    return tandrel::ui::clampPitch (processor.getSettings().getPitchSemitones ((size_t) role));
}

void TandrelPitchKnob::writePitch (float semitones, bool allRoles)
{
    // The value is clamped once and written to every chosen role. The flag is set only when
    // setPitchSemitones returns true for some role.
    const auto value = tandrel::ui::clampPitch (semitones);

    for (int r = 0; r < numRoles; ++r)
        if (allRoles || r == role)
            if (processor.getSettings().setPitchSemitones ((size_t) r, value))
                editedDuringPress = true;
}

void TandrelPitchKnob::paint (juce::Graphics& g)
{
    // The face is the smaller side minus 4, never negative, centred in the bounds. A 50 x 40 knob
    // gets a 36 px face.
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

    if (showValue)
        UiHelpers::drawCompactControlValue (g, face, pitch, AppStyle::Palette::textPrimary);
    else
        UiHelpers::drawRotaryPointerWithAngleRange (g, face, tandrel::ui::pitchToPosition (pitch),
                                                    juce::Colours::white.withAlpha ((juce::uint8) 0xF2), 2.3f, 0.31f,
                                                    UiHelpers::knobStartAngle, UiHelpers::knobEndAngle);
}

void TandrelPitchKnob::mouseDown (const juce::MouseEvent& event)
{
    showValue = true;
    idleTicks = 0;
    // The timer watches for a release that never arrives as mouseUp, and ends the pressed display
    // when it sees one.
    startTimer (pressTimerMs);

    lastDragPoint = event.position;
    // The running value starts from the stored pitch, and Alt and Shift are captured for the
    // press.
    dragValue = readPitch();
    applyToAllRoles = event.mods.isAltDown();
    fineMode = event.mods.isShiftDown();
    repaint();
}

void TandrelPitchKnob::mouseDrag (const juce::MouseEvent& event)
{
    const auto fine = event.mods.isShiftDown();

    // Switching between coarse and fine continues from what is stored, not from the running value.
    if (fine != fineMode)
        dragValue = readPitch();

    // Screen y grows downward, so this is positive when the pointer moves up.
    const auto upward = lastDragPoint.y - event.position.y;
    // dragValue carries the running value from step to step. What gets stored is pitchToWrite's
    // version of it, so the running value is not replaced by the stored one.
    dragValue = tandrel::ui::pitchAfterDragStep (dragValue, upward, fine);

    lastDragPoint = event.position;
    fineMode = fine;

    writePitch (tandrel::ui::pitchToWrite (dragValue, fine), applyToAllRoles);

    if (onChange != nullptr)
        onChange();

    repaint();
}

void TandrelPitchKnob::endPress()
{
    stopTimer();
    tellHostOfEdit();
    showValue = false;
    repaint();
}

void TandrelPitchKnob::mouseUp (const juce::MouseEvent&)
{
    endPress();
}

void TandrelPitchKnob::mouseDoubleClick (const juce::MouseEvent& event)
{
    // The flag set here is reported to the host by the next endPress or by the destructor.
    writePitch (0.0f, event.mods.isAltDown());

    if (onChange != nullptr)
        onChange();

    repaint();
}

void TandrelPitchKnob::mouseExit (const juce::MouseEvent&)
{
    // Leaving with a button still down keeps the value display, so a drag can continue outside the
    // knob.
    if (! tandrel::ui::isAnyMouseButtonDownNow())
        endPress();
}

void TandrelPitchKnob::timerCallback()
{
    if (tandrel::ui::isAnyMouseButtonDownNow())
    {
        // Any button down restarts the count, so a long drag never times out.
        idleTicks = 0;
        return;
    }

    // The post-increment lets ticks at counts 0 and 1 pass and ends the press on the third idle
    // tick, about 99 ms at 33 ms per tick.
    if (idleTicks++ >= 2)
        endPress();
}

#include "ui/controls/VolumeStrip.h"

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
} // namespace

namespace tandrel::ui
{

//==============================================================================
VolumeStrip::VolumeStrip (ClickTrackProcessor& p, int roleIndex,
                                        tandrel::SubdivisionSound soundOfRole, juce::Colour roleColour)
    : processor (p), role (juce::jlimit (0, numRoles - 1, roleIndex)), sound (soundOfRole), colour (roleColour)
{
    setTooltip (roleName (role) + " volume: drag the fader; double-click for 0 dB. M mutes the sound."
                " Hold Alt to change all three sounds at once.");
}

VolumeStrip::~VolumeStrip()
{
    // A host that closes the window mid-drag sends no release; left open, the gesture would
    // keep the parameter in touch mode for the rest of the session.
    endOpenGestures();
}

bool VolumeStrip::isInactive() const
{
    const auto* master = processor.getSettings().getMasterGainParameter();
    const auto* volume = processor.getSettings().getVolumeParameter ((size_t) role);

    const auto masterSilent = master != nullptr && tandrel::ui::isMasterSilent (master->get());
    const auto muted = tandrel::ui::isMuted (processor.getSettings().getMuteParameter ((size_t) role));
    const auto silentVolume = volume != nullptr && volume->get() <= 0.0f;
    return masterSilent || muted || silentVolume;
}

juce::String VolumeStrip::getReadoutText() const
{
    const auto* volume = processor.getSettings().getVolumeParameter ((size_t) role);
    return dragging && volume != nullptr ? volume->getCurrentValueAsText() : juce::String();
}

void VolumeStrip::setSounding (bool isSounding)
{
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
    const auto thumb = geometry.thumbFor (volume != nullptr ? volume->get() / 100.0f : 0.0f);
    g.setColour (Palette::canvasBackground);
    g.fillRect (thumb);
    g.setColour (drawingColour);
    g.drawRect (thumb, 2.5f);

    const auto dot = geometry.dotCentre;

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
        const auto above = thumb.getY() - readoutHeight - 3.0f >= geometry.groove.getY();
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

void VolumeStrip::mouseDown (const juce::MouseEvent& event)
{
    const auto geometry = tandrel::ui::computeVolumeStripGeometry (getWidth(), getHeight());
    pressStartedOnMuteButton = tandrel::ui::containsPoint (geometry.mutePressArea, event.position);

    if (pressStartedOnMuteButton)
    {
        const auto muted = ! tandrel::ui::isMuted (processor.getSettings().getMuteParameter ((size_t) role));
        const auto allRoles = event.mods.isAltDown();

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

    applyToAllRoles = event.mods.isAltDown();
    updateFromDragPosition (event.position, getWidth(), getHeight());
}

void VolumeStrip::mouseDrag (const juce::MouseEvent& event)
{
    if (! pressStartedOnMuteButton)
        updateFromDragPosition (event.position, getWidth(), getHeight());
}

void VolumeStrip::updateFromDragPosition (juce::Point<float> position, int width, int height)
{
    const auto geometry = tandrel::ui::computeVolumeStripGeometry (width, height);

    if (! tandrel::ui::containsPoint (geometry.faderDragArea, position))
        return;

    if (! dragging)
    {
        for (int r = 0; r < numRoles; ++r)
            if (applyToAllRoles || r == role)
                tandrel::ui::beginGesture (processor.getSettings().getVolumeParameter ((size_t) r));

        dragging = true;
    }

    const auto percent = (float) tandrel::ui::volumePercentForPointerY (position.y, geometry.faderLength);

    for (int r = 0; r < numRoles; ++r)
        if (applyToAllRoles || r == role)
            tandrel::ui::writeParameterValue (processor.getSettings().getVolumeParameter ((size_t) r), percent);

    notifyChanged();
}

void VolumeStrip::endOpenGestures()
{
    if (! dragging)
        return;

    for (int r = 0; r < numRoles; ++r)
        if (applyToAllRoles || r == role)
            tandrel::ui::endGesture (processor.getSettings().getVolumeParameter ((size_t) r));

    dragging = false;
    applyToAllRoles = false;
}

void VolumeStrip::mouseUp (const juce::MouseEvent&)
{
    endOpenGestures();
    pressStartedOnMuteButton = false;
    repaint();
}

void VolumeStrip::mouseDoubleClick (const juce::MouseEvent& event)
{
    const auto geometry = tandrel::ui::computeVolumeStripGeometry (getWidth(), getHeight());

    if (! tandrel::ui::containsPoint (geometry.doubleClickArea, event.position))
        return;

    endOpenGestures();

    const auto allRoles = event.mods.isAltDown();

    for (int r = 0; r < numRoles; ++r)
    {
        if (! (allRoles || r == role))
            continue;

        auto* volume = processor.getSettings().getVolumeParameter ((size_t) r);
        tandrel::ui::beginGesture (volume);
        tandrel::ui::writeParameterValue (volume, tandrel::ui::unityVolumePercent);
        tandrel::ui::endGesture (volume);
    }

    notifyChanged();
}

void VolumeStrip::notifyChanged()
{
    if (onChange != nullptr)
        onChange();

    repaint();
}

} // namespace tandrel::ui

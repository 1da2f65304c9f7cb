#pragma once

#include "engine/plugin/ClickTrackProcessor.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

namespace tandrel::ui
{

//==============================================================================
/**
    One sound role's fader: a mute button on top, a vertical groove with a thumb, and an
    activity dot that glows while the role's slots are playing.

    Press or drag on the fader to set the volume (Alt: all three roles), click the mute button
    to toggle the mute (Alt: all three), double-click the fader to return to 0 dB. Volumes and
    mutes are host parameters, written inside change gestures.
*/
class VolumeStrip : public juce::Component,
                    public juce::SettableTooltipClient
{
public:
    VolumeStrip (ClickTrackProcessor&, int role, tandrel::SubdivisionSound, juce::Colour);
    /** Ends a drag's gestures when the window closes before the button is released. */
    ~VolumeStrip() override;

    /** Called on the message thread after the strip has written to the processor. */
    std::function<void()> onChange;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    /** Sets the volume from a pointer inside the fader's drag area; elsewhere nothing happens. */
    void updateFromDragPosition (juce::Point<float> position, int width, int height);

    /** True when nothing of this role can be heard: silent master, muted, or volume 0. */
    bool isInactive() const;

    /** The volume in the parameter's own text while the fader is dragged, else empty. */
    juce::String getReadoutText() const;

    /** Lights the activity dot while a slot of this role is heard; repaints only on a change. */
    void setSounding (bool isSounding);
    bool isSounding() const noexcept { return sounding; }

private:
    void endOpenGestures();
    void notifyChanged();

    ClickTrackProcessor& processor;
    int role;
    tandrel::SubdivisionSound sound;
    juce::Colour colour;
    bool dragging = false;
    bool applyToAllRoles = false;
    /** A press on the mute button never moves the fader, however far the pointer travels. */
    bool pressStartedOnMuteButton = false;
    bool sounding = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VolumeStrip)
};

} // namespace tandrel::ui

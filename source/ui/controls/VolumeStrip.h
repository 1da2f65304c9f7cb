#pragma once

#include "ui/controls/MuteButton.h"
#include "ui/controls/ValueControl.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace tandrel::ui
{

//==============================================================================
/**
    One sound role's fader: a mute button on top, a vertical groove with a thumb, and an
    activity dot that glows while the role's slots are playing.

    Press or drag on the fader to set the volume (Alt: all three roles), click the mute button
    to toggle the mute (Alt: all three), double-click the fader to return to 0 dB. Volumes and
    mutes are host parameters, written inside change gestures. The keys move the volume; the
    mute, which Tab reaches after the fader, takes Space and Return.
*/
class VolumeStrip : public ValueControl
{
public:
    /** What a strip moves and reads: its role's volume and mute, the other roles' (for Alt),
        and the master level, which silences every role. */
    struct Parameters
    {
        ControlledValue& volume;
        std::vector<ControlledValue*> otherVolumes;
        juce::AudioParameterBool& mute;
        std::vector<juce::AudioParameterBool*> otherMutes;
        const juce::AudioParameterFloat& master;
    };

    VolumeStrip (Parameters, const juce::String& roleName, juce::Colour);

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

    /** True when nothing of this role can be heard: silent master, muted, or volume 0. */
    bool isInactive() const;

    /** The volume in the parameter's own text while the fader is dragged, else empty. */
    juce::String getReadoutText() const;

    /** Lights the activity dot while a slot of this role is heard; repaints only on a change. */
    void setSounding (bool isSounding);
    bool isSounding() const noexcept { return sounding; }

    MuteButton& getMuteButton() noexcept { return muteButton; }

private:
    bool isOnValue (juce::Point<float>) const override;
    bool resetsAt (juce::Point<float>) const override;
    std::optional<float> valueForDrag (const juce::MouseEvent&) override;
    juce::Rectangle<float> getFocusArea() const override;

    const juce::AudioParameterFloat& master;
    juce::Colour colour;
    MuteButton muteButton;
    bool sounding = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VolumeStrip)
};

} // namespace tandrel::ui

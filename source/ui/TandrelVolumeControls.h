#pragma once

#include "engine/ClickTrackProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

//==============================================================================
/**
    One sound role's fader: a mute button on top, a vertical groove with a thumb, and an
    activity dot that glows while the role's slots are playing.

    Press or drag on the fader to set the volume (Alt: all three roles), click the mute button
    to toggle the mute (Alt: all three), double-click the fader to return to 0 dB. Volumes and
    mutes are host parameters, written inside change gestures.
*/
class TandrelVolumeStrip : public juce::Component,
                           public juce::SettableTooltipClient
{
public:
    TandrelVolumeStrip (ClickTrackProcessor&, int role, tandrel::SubdivisionSound, juce::Colour);
    /** Ends a drag's gestures when the window closes before the button is released. */
    ~TandrelVolumeStrip() override;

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

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TandrelVolumeStrip)
};

//==============================================================================
/** The three volume strips (accent, normal, ghost); repaints them every 33 ms so the dots follow the pattern. */
class TandrelVolumePanel : public juce::Component,
                           private juce::Timer
{
public:
    explicit TandrelVolumePanel (ClickTrackProcessor&);
    ~TandrelVolumePanel() override;

    std::function<void()> onChange;

    void resized() override;

    TandrelVolumeStrip& getStrip (int role) noexcept;

private:
    void timerCallback() override;

    ClickTrackProcessor& processor;
    TandrelVolumeStrip accentStrip, normalStrip, ghostStrip;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TandrelVolumePanel)
};

//==============================================================================
/**
    A role's pitch knob, -12 to +12 semitones. Drag vertically: whole semitones normally,
    hundredths with Shift; Alt applies to all three roles; double-click returns to 0.
    While pressed it shows the value instead of the pointer.
*/
class TandrelPitchKnob : public juce::Component,
                         public juce::SettableTooltipClient,
                         private juce::Timer
{
public:
    TandrelPitchKnob (ClickTrackProcessor&, int role, juce::Colour);
    ~TandrelPitchKnob() override;

    std::function<void()> onChange;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    bool isShowingValue() const noexcept { return showValue; }

    /** Ends the pressed display when no button has been down for three ticks in a row. */
    void timerCallback() override;

private:
    float readPitch() const;
    void writePitch (float semitones, bool allRoles);
    void endPress();
    void tellHostOfEdit();

    ClickTrackProcessor& processor;
    int role;
    juce::Colour colour;
    juce::Point<float> lastDragPoint;
    /** A pitch changed since the press began: the host hears of it once, at the release. */
    bool editedDuringPress = false;
    float dragValue = 0.0f;
    bool applyToAllRoles = false;
    bool fineMode = false;
    bool showValue = false;
    int idleTicks = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TandrelPitchKnob)
};

#pragma once

#include "engine/plugin/ClickTrackProcessor.h"
#include "ui/controls/PressableKnob.h"

namespace tandrel::ui
{

//==============================================================================
/**
    A role's pitch knob, -12 to +12 semitones. Drag vertically: whole semitones normally,
    hundredths with Shift; Alt applies to all three roles; double-click returns to 0.
    While pressed it shows the value instead of the pointer.
*/
class PitchKnob : public PressableKnob
{
public:
    PitchKnob (ClickTrackProcessor&, int role, juce::Colour);
    ~PitchKnob() override;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

private:
    float readPitch() const;
    void writePitch (float semitones, bool allRoles);
    void pressEnded() override { tellHostOfEdit(); }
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

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchKnob)
};

} // namespace tandrel::ui

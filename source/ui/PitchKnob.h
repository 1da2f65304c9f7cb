#pragma once

#include "engine/ClickTrackProcessor.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

namespace tandrel::ui
{

//==============================================================================
/**
    A role's pitch knob, -12 to +12 semitones. Drag vertically: whole semitones normally,
    hundredths with Shift; Alt applies to all three roles; double-click returns to 0.
    While pressed it shows the value instead of the pointer.
*/
class PitchKnob : public juce::Component,
                  public juce::SettableTooltipClient,
                  private juce::Timer
{
public:
    PitchKnob (ClickTrackProcessor&, int role, juce::Colour);
    ~PitchKnob() override;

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

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchKnob)
};

} // namespace tandrel::ui

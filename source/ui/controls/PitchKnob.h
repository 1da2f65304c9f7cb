#pragma once

#include "ui/controls/ValueControl.h"

namespace tandrel::ui
{

//==============================================================================
/**
    A role's pitch knob, -12 to +12 semitones. Drag vertically: whole semitones normally,
    hundredths with Shift; Alt applies to all three roles; double-click returns to 0.
    While pressed it shows the value instead of the pointer. Keys step whole semitones,
    hundredths with Shift, an octave with Page Up and Page Down.
*/
class PitchKnob : public ValueControl
{
public:
    /** The knob moves one role's pitch; Alt moves the other roles' pitches with it. */
    PitchKnob (ControlledValue& pitch, std::vector<ControlledValue*> otherRolesPitches,
               const juce::String& roleName, juce::Colour);

    void paint (juce::Graphics&) override;

private:
    void pressStarted (const juce::MouseEvent&) override;
    std::optional<float> valueForDrag (const juce::MouseEvent&) override;
    float roundKeyedValue (float semitones, bool fine) const override;

    juce::Colour colour;
    juce::Point<float> lastDragPoint;
    float dragValue = 0.0f;
    bool fineMode = false;
    /** The press itself writes nothing: a coarse knob would round a fine pitch at a mere click. */
    bool atPress = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchKnob)
};

} // namespace tandrel::ui

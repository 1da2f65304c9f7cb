#pragma once

#include "ui/controls/ValueControl.h"

namespace tandrel::ui
{

//==============================================================================
/** The hi-cut knob, 300 Hz to 20 kHz on a logarithmic travel; double-click opens it fully. */
class HiCutKnob : public ValueControl
{
public:
    /** The knob moves the hi-cut frequency, in hertz. */
    explicit HiCutKnob (ControlledValue& hiCutHz);

    /** The frequency in the value's own text while the knob is held, else empty. */
    juce::String getReadoutText() const;

    void paint (juce::Graphics&) override;

private:
    float toTravel (float hz) const override;
    float fromTravel (float travel) const override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HiCutKnob)
};

} // namespace tandrel::ui

#pragma once

#include "ui/controls/ValueControl.h"

namespace tandrel::ui
{

//==============================================================================
/**
    The master volume knob: -100 to 0 dB on the lower half of its travel, 0 to +6 dB on the
    upper half; shows the level while pressed; double-click returns to 0 dB.
*/
class MasterVolumeKnob : public ValueControl
{
public:
    /** The knob moves the master level, in decibels. */
    explicit MasterVolumeKnob (ControlledValue& masterDb);

    void paint (juce::Graphics&) override;

private:
    float toTravel (float db) const override;
    float fromTravel (float travel) const override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasterVolumeKnob)
};

} // namespace tandrel::ui

#pragma once

#include "engine/plugin/ClickTrackProcessor.h"
#include "ui/controls/ParameterGesture.h"
#include "ui/controls/PressableKnob.h"

namespace tandrel::ui
{

//==============================================================================
/**
    The master volume knob: -100 to 0 dB on the lower half of its travel, 0 to +6 dB on the
    upper half; shows the level while pressed; double-click returns to 0 dB.
*/
class MasterVolumeKnob : public PressableKnob
{
public:
    explicit MasterVolumeKnob (ClickTrackProcessor&);

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

private:
    float readDb() const;
    /** The press (or a lost release) closes the level's gesture. */
    void pressEnded() override { gesture.end(); }

    ClickTrackProcessor& processor;
    ParameterGesture gesture;
    juce::Point<float> dragStart;
    float dragStartPosition = 0.5f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasterVolumeKnob)
};

} // namespace tandrel::ui

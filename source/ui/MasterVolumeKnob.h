#pragma once

#include "engine/ClickTrackProcessor.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

namespace tandrel::ui
{

//==============================================================================
/**
    The master volume knob: -100 to 0 dB on the lower half of its travel, 0 to +6 dB on the
    upper half; shows the level while pressed; double-click returns to 0 dB.
*/
class MasterVolumeKnob : public juce::Component,
                         public juce::SettableTooltipClient,
                         private juce::Timer
{
public:
    explicit MasterVolumeKnob (ClickTrackProcessor&);
    ~MasterVolumeKnob() override;

    std::function<void()> onChange;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    bool isShowingValue() const noexcept { return showValue; }

    /** Ends the press (and its gesture) when no button has been down for three ticks in a row. */
    void timerCallback() override;

private:
    float readDb() const;
    void endPress();

    ClickTrackProcessor& processor;
    juce::Point<float> dragStart;
    float dragStartPosition = 0.5f;
    bool showValue = false;
    bool gestureActive = false;
    int idleTicks = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasterVolumeKnob)
};

} // namespace tandrel::ui

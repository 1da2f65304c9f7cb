#pragma once

#include "engine/plugin/ClickTrackProcessor.h"
#include "ui/controls/ParameterGesture.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

namespace tandrel::ui
{

//==============================================================================
/** The hi-cut knob, 300 Hz to 20 kHz on a logarithmic travel; double-click opens it fully. */
class HiCutKnob : public juce::Component,
                  public juce::SettableTooltipClient
{
public:
    explicit HiCutKnob (ClickTrackProcessor&);

    /** The frequency in the parameter's own text while the knob is held, else empty. */
    juce::String getReadoutText() const;

    std::function<void()> onChange;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

private:
    float readHz() const;
    void notifyChanged();

    ClickTrackProcessor& processor;
    ParameterGesture gesture;
    juce::Point<float> dragStart;
    float dragStartPosition = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HiCutKnob)
};

} // namespace tandrel::ui

#pragma once

#include "ui/controls/FeelLane.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tandrel::ui
{

//==============================================================================
/**
    The swing and pocket lanes, and a summary line under them. Press or drag near a track to
    set its value from the pointer's horizontal position; double-click a lane to reset it to 0.
    Each lane is a control of its own (FeelLane) that Tab reaches and the keys move; the panel
    draws both and hands a lane the presses that reach the panel itself. The values are settings
    of the saved state, not host parameters, and are read afresh on every paint.
*/
class FeelPanel : public juce::Component,
                  public juce::SettableTooltipClient
{
public:
    using Lane = FeelLane::Kind;

    FeelPanel (ControlledValue& swing, ControlledValue& pocket);
    ~FeelPanel() override;

    /** Called on the message thread after every change the panel makes to swing or pocket. */
    std::function<void()> onChange;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    void paintLane (juce::Graphics&, juce::Rectangle<float> lane, const juce::String& leftText,
                    const juce::String& rightText, juce::Colour trackColour, juce::Colour labelColour, Lane);

    FeelLane& getLane (Lane lane) noexcept { return lane == Lane::swing ? swingLane : pocketLane; }

    bool isDraggingSwing() const noexcept { return swingLane.isShowingValue(); }
    bool isDraggingPocket() const noexcept { return pocketLane.isShowingValue(); }

private:
    int readSwing() const;
    int readPocket() const;
    /** The lane whose hit area holds the point (in the panel), if any. */
    FeelLane* laneAt (juce::Point<float>) noexcept;
    void notifyChanged();

    FeelLane swingLane, pocketLane;
    juce::Component::SafePointer<FeelLane> pressedLane;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FeelPanel)
};

} // namespace tandrel::ui

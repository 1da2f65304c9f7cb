#pragma once

#include "engine/plugin/ClickTrackProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tandrel::ui
{

//==============================================================================
/**
    The swing and pocket lanes. Press or drag near a track to set its value from the pointer's
    horizontal position; double-click a lane to reset it to 0. The values live in the processor
    (plain atomics, not host parameters) and are read afresh on every paint.
*/
class FeelPanel : public juce::Component,
                  public juce::SettableTooltipClient
{
public:
    enum class Lane
    {
        swing = 0,
        pocket = 1
    };

    explicit FeelPanel (ClickTrackProcessor&);
    /** Tells the host of an edit whose release never came. */
    ~FeelPanel() override;

    /** Called on the message thread after every change the panel makes to swing or pocket. */
    std::function<void()> onChange;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    void paintLane (juce::Graphics&, juce::Rectangle<float> lane, const juce::String& leftText,
                    const juce::String& rightText, juce::Colour trackColour, juce::Colour labelColour, Lane);

    /** Sets the swing from a pointer inside the swing lane's hit area; elsewhere nothing happens. */
    void updateSwingFromPosition (juce::Point<float>);
    /** Sets the pocket from a pointer inside the pocket lane's hit area; elsewhere nothing happens. */
    void updatePocketFromPosition (juce::Point<float>);

    bool isDraggingSwing() const noexcept { return draggingSwing; }
    bool isDraggingPocket() const noexcept { return draggingPocket; }

private:
    int readSwing() const;
    int readPocket() const;
    void notifyChanged();
    void tellHostOfEdit();

    bool draggingSwing = false;
    /** Swing or pocket changed since the press began: the host hears of it once, at the release. */
    bool editedDuringPress = false;
    bool draggingPocket = false;
    ClickTrackProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FeelPanel)
};

} // namespace tandrel::ui

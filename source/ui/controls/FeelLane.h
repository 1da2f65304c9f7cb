#pragma once

#include "ui/controls/FeelPanelLayout.h"
#include "ui/controls/ValueControl.h"

namespace tandrel::ui
{

//==============================================================================
/**
    The swing or the pocket lane of the feel panel, as a control: a press or drag inside the
    lane's hit area sets the value from the pointer's horizontal place on the track, and the keys
    step it one unit (a percent of swing, a millisecond of pocket). The panel draws the lanes,
    the words and values above them included; the lane draws only its focus ring.
*/
class FeelLane : public ValueControl
{
public:
    enum class Kind
    {
        swing,
        pocket
    };

    FeelLane (ControlledValue&, Kind);

    /** Where the lane's hit area and track lie in the panel; the lane's bounds enclose the hit area. */
    void setGeometry (FeelLaneGeometry geometryInPanel);

    Kind getKind() const noexcept { return kind; }

private:
    bool isOnValue (juce::Point<float>) const override;
    std::optional<float> valueForDrag (const juce::MouseEvent&) override;
    void pressChanged() override;

    juce::Point<float> toPanel (juce::Point<float> local) const noexcept { return local + getPosition().toFloat(); }

    const Kind kind;
    FeelLaneGeometry geometry;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FeelLane)
};

} // namespace tandrel::ui

#include "ui/controls/FeelLane.h"

#include "ui/style/LevelControlsLayout.h"

namespace tandrel::ui
{

FeelLane::FeelLane (ControlledValue& laneValue, Kind kindToUse)
    : ValueControl (laneValue, kindToUse == Kind::swing ? "Swing" : "Pocket"), kind (kindToUse)
{
    const auto units = laneValue.getRange().getLength();
    keySteps = { 1.0f / units, 1.0f / units, 10.0f / units };
}

void FeelLane::setGeometry (FeelLaneGeometry geometryInPanel)
{
    geometry = geometryInPanel;
    setBounds (geometry.hitArea.getSmallestIntegerContainer());
}

bool FeelLane::isOnValue (juce::Point<float> position) const
{
    return containsPoint (geometry.hitArea, toPanel (position));
}

std::optional<float> FeelLane::valueForDrag (const juce::MouseEvent& event)
{
    // A drag that leaves the lane's hit area leaves the value where it was.
    const auto position = toPanel (event.position);

    if (! containsPoint (geometry.hitArea, position))
        return std::nullopt;

    return kind == Kind::swing ? (float) swingForPointerX (position.x, geometry.track)
                               : (float) pocketForPointerX (position.x, geometry.track);
}

void FeelLane::pressChanged()
{
    // The panel shows the value in place of the lane's words while it is pressed.
    if (auto* panel = getParentComponent())
        panel->repaint();
}

} // namespace tandrel::ui

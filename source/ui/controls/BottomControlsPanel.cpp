/*
 * Assembles the bottom row from the processor: the two knobs get value objects made from its
 * parameters, and the button takes the processor itself. Every control's change is passed up
 * through the single onChange. Layout comes from layOutBottomControls, whose three rectangles go
 * to the button, the hi-cut and the master, in that order.
 */
#include "ui/controls/BottomControlsPanel.h"

#include "ui/style/AppStyle.h"
#include "ui/controls/ControlMappings.h"
#include "ui/style/LevelControlsLayout.h"

namespace tandrel::ui
{

//==============================================================================
BottomControlsPanel::BottomControlsPanel (ClickTrackProcessor& p)
    : hiCutHz (makeHiCutValue (p)), masterDb (makeMasterValue (p)),
      doubleTimeButton (p), hiCutKnob (*hiCutHz), masterVolumeKnob (*masterDb)
{
    // onChange is checked each time the lambda runs, so the owner may set or replace it after
    // construction.
    const auto forward = [this]
    {
        if (onChange != nullptr)
            onChange();
    };

    doubleTimeButton.onChange = forward;
    hiCutKnob.onChange = forward;
    masterVolumeKnob.onChange = forward;

    addAndMakeVisible (doubleTimeButton);
    addAndMakeVisible (hiCutKnob);
    addAndMakeVisible (masterVolumeKnob);
}

void BottomControlsPanel::resized()
{
    const auto bounds = tandrel::ui::layOutBottomControls (getWidth(), getHeight());
    doubleTimeButton.setBounds (bounds[0]);
    hiCutKnob.setBounds (bounds[1]);
    masterVolumeKnob.setBounds (bounds[2]);
}

} // namespace tandrel::ui

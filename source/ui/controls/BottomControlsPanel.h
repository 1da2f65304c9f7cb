#pragma once

#include "ui/controls/DoubleTimeButton.h"
#include "ui/controls/HiCutKnob.h"
#include "ui/controls/MasterVolumeKnob.h"
#include "engine/plugin/ClickTrackProcessor.h"
#include "ui/controls/EditorValues.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>

namespace tandrel::ui
{

//==============================================================================
/** The double-time button, the hi-cut knob and the master knob, side by side around the centre. */
class BottomControlsPanel : public juce::Component
{
public:
    explicit BottomControlsPanel (ClickTrackProcessor&);

    std::function<void()> onChange;

    void resized() override;

    DoubleTimeButton& getDoubleTimeButton() noexcept { return doubleTimeButton; }
    HiCutKnob& getHiCutKnob() noexcept { return hiCutKnob; }
    MasterVolumeKnob& getMasterVolumeKnob() noexcept { return masterVolumeKnob; }

private:
    /** Made before the knobs and gone after them: a knob closes its open edit as it goes. */
    std::unique_ptr<ControlledValue> hiCutHz, masterDb;
    DoubleTimeButton doubleTimeButton;
    HiCutKnob hiCutKnob;
    MasterVolumeKnob masterVolumeKnob;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BottomControlsPanel)
};

} // namespace tandrel::ui

#pragma once

#include "engine/plugin/ClickTrackProcessor.h"
#include "ui/sounds/SampleComboBox.h"
#include "ui/controls/FeelPanel.h"
#include "ui/controls/VolumeStrip.h"
#include "ui/controls/VolumePanel.h"
#include "ui/controls/PitchKnob.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>

namespace tandrel::ui
{

//==============================================================================
/** The FEEL / SOUNDS switch on top of the sound selector: a release on either half selects it. */
class SelectorModeToggle : public juce::Component
{
public:
    enum class Mode : int
    {
        feel = 0,
        sounds = 1
    };

    /** Called with the new mode after a release that changed it. */
    std::function<void (Mode)> onModeChanged;

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

    Mode getMode() const noexcept { return mode; }

private:
    Mode mode = Mode::sounds;
};

} // namespace tandrel::ui

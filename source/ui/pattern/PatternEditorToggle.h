#pragma once

#include "engine/plugin/ClickTrackProcessor.h"
#include "ui/controls/DoubleTimeButton.h"
#include "ui/controls/HiCutKnob.h"
#include "ui/controls/MasterVolumeKnob.h"
#include "ui/controls/BottomControlsPanel.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

namespace tandrel::ui
{

//==============================================================================
/**
    The "PATTERN EDITOR" switch: a release after a press on it calls onClick, wherever the
    pointer is released. Its chevron points down while the pattern editor is shown and up
    while it is hidden.
*/
class PatternEditorToggle : public juce::Component
{
public:
    PatternEditorToggle();
    ~PatternEditorToggle() override;

    std::function<void()> onClick;

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    bool isExpanded() const noexcept { return expanded; }
    /** Stores the state and repaints when it changed. */
    void setExpanded (bool shouldBeExpanded);

private:
    bool expanded = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatternEditorToggle)
};

} // namespace tandrel::ui

#pragma once

#include "ui/pattern/PatternEditorToggle.h"
#include "engine/plugin/ClickTrackProcessor.h"
#include "ui/controls/DoubleTimeButton.h"
#include "ui/controls/HiCutKnob.h"
#include "ui/controls/MasterVolumeKnob.h"
#include "ui/controls/BottomControlsPanel.h"
#include "ui/beat/BeatDisplay.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

namespace tandrel::ui
{

//==============================================================================
/**
    The editor's second row: the pattern editor switch bottom-aligned in the left column with the
    bar and beat beside it, the double-time, hi-cut and master controls in the right column.
*/
class PatternToggleAndControlsRow : public juce::Component
{
public:
    PatternToggleAndControlsRow (ClickTrackProcessor&, bool initiallyExpanded);
    ~PatternToggleAndControlsRow() override;

    /** Called whenever one of the bottom controls has written to the processor. */
    std::function<void()> onChange;
    /** Called after every use of the switch with the new state: true shows the pattern editor. */
    std::function<void (bool)> onPatternEditorToggled;

    void resized() override;

    PatternEditorToggle& getToggle() noexcept { return toggle; }
    BottomControlsPanel& getBottomControls() noexcept { return bottomControls; }
    BeatDisplay& getBeatDisplay() noexcept { return beatDisplay; }

private:
    PatternEditorToggle toggle;
    BeatDisplay beatDisplay { BeatDisplay::Size::compact };
    BottomControlsPanel bottomControls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatternToggleAndControlsRow)
};

} // namespace tandrel::ui

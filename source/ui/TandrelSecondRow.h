#pragma once

#include "engine/ClickTrackProcessor.h"
#include "ui/TandrelBottomControls.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

//==============================================================================
/**
    The "PATTERN EDITOR" switch: a release after a press on it calls onClick, wherever the
    pointer is released. Its chevron points down while the pattern editor is shown and up
    while it is hidden.
*/
class TandrelPatternEditorToggle : public juce::Component
{
public:
    TandrelPatternEditorToggle();
    ~TandrelPatternEditorToggle() override;

    std::function<void()> onClick;

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    bool isExpanded() const noexcept { return expanded; }
    /** Stores the state and repaints when it changed. */
    void setExpanded (bool shouldBeExpanded);

private:
    bool expanded = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TandrelPatternEditorToggle)
};

//==============================================================================
/**
    The editor's second row: the pattern editor switch bottom-aligned in the left column, the
    double-time, hi-cut and master controls in the right column.
*/
class TandrelSecondRow : public juce::Component
{
public:
    TandrelSecondRow (ClickTrackProcessor&, bool initiallyExpanded);
    ~TandrelSecondRow() override;

    /** Called whenever one of the bottom controls has written to the processor. */
    std::function<void()> onChange;
    /** Called after every use of the switch with the new state: true shows the pattern editor. */
    std::function<void (bool)> onPatternEditorToggled;

    void resized() override;

    TandrelPatternEditorToggle& getToggle() noexcept { return toggle; }
    TandrelBottomControlsPanel& getBottomControls() noexcept { return bottomControls; }

private:
    TandrelPatternEditorToggle toggle;
    TandrelBottomControlsPanel bottomControls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TandrelSecondRow)
};

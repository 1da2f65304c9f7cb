#pragma once

#include "ui/controls/SwitchControl.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

namespace tandrel::ui
{

//==============================================================================
/**
    The "PATTERN EDITOR" switch: a release after a press on it calls onClick, wherever the
    pointer is released; Space, Return and an accessibility press do the same. Its chevron points
    down while the pattern editor is shown and up while it is hidden.
*/
class PatternEditorToggle : public SwitchControl
{
public:
    PatternEditorToggle();
    ~PatternEditorToggle() override;

    std::function<void()> onClick;

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    juce::String getStateText() const override { return expanded ? "Shown" : "Hidden"; }
    juce::StringArray getStateNames() const override { return { "Hidden", "Shown" }; }
    bool isOn() const override { return expanded; }

    bool isExpanded() const noexcept { return expanded; }
    /** Stores the state and repaints when it changed. */
    void setExpanded (bool shouldBeExpanded);

private:
    bool performPress (bool allLinked) override;

    bool expanded = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatternEditorToggle)
};

} // namespace tandrel::ui

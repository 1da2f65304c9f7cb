#pragma once

#include "ui/controls/SwitchControl.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

namespace tandrel::ui
{

//==============================================================================
/** The FEEL / SOUNDS switch on top of the sound selector: a release on either half selects it;
    Space, Return and an accessibility press switch to the other half. */
class SelectorModeToggle : public SwitchControl
{
public:
    enum class Mode : int
    {
        feel = 0,
        sounds = 1
    };

    SelectorModeToggle();

    /** Called with the new mode after a release or a press that changed it. */
    std::function<void (Mode)> onModeChanged;

    juce::String getStateText() const override;
    juce::StringArray getStateNames() const override { return { "Feel", "Sounds" }; }

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

    Mode getMode() const noexcept { return mode; }

private:
    bool performPress (bool allLinked) override;
    void selectMode (Mode);

    Mode mode = Mode::sounds;
};

} // namespace tandrel::ui

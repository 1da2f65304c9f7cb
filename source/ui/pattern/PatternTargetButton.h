#pragma once

#include "model/BeatPattern.h"
#include "ui/controls/SwitchControl.h"
#include "ui/pattern/PatternEditorLayout.h"

#include <functional>

namespace tandrel::ui
{

//==============================================================================
/**
    One of the pattern editor's click targets (a slot, or a beat's reset, copy, paste, − or +)
    as something Tab reaches, Space and Return press, and a screen reader reads and presses. The
    pattern editor draws it and takes its clicks, so this component takes no mouse itself; a
    press goes back to the editor, which carries it out as it carries out a click.
*/
class PatternTargetButton : public SwitchControl
{
public:
    PatternTargetButton (std::function<void (const PatternHitTarget&)> performTarget,
                         std::function<tandrel::BeatPattern()> readPattern);

    /** Points the button at a target: its title, and its bounds (the target's, in the editor). */
    void setTarget (const PatternHitTarget&);
    const PatternHitTarget& getTarget() const noexcept { return target; }

    /** Whether this button stands for that target (same action, beat and slot). */
    bool standsFor (const PatternHitTarget&) const noexcept;

    /** A slot's sound ("Accent", "Normal", "Ghost", "Off"); empty for the beat's buttons. */
    juce::String getStateText() const override;
    juce::StringArray getStateNames() const override;

    /** What a screen reader calls the target: "Beat 2, slot 1 of 3", "Beat 2, copy". */
    static juce::String describe (const PatternHitTarget&, const tandrel::BeatPattern&);

private:
    bool performPress (bool allLinked) override;

    std::function<void (const PatternHitTarget&)> perform;
    std::function<tandrel::BeatPattern()> read;
    PatternHitTarget target;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatternTargetButton)
};

} // namespace tandrel::ui

#pragma once

#include "engine/plugin/ClickTrackProcessor.h"
#include "ui/pattern/PatternEditorLayout.h"
#include "ui/pattern/PatternTargetButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tandrel::ui
{

//==============================================================================
/**
    The pattern grid: one cell per beat with its slots as circles, "-" and "+" to remove and
    add slots, and reset, copy and paste buttons. A release on a slot cycles its sound. Every
    edit goes to the processor's pattern commands; the editor keeps no copy of the pattern,
    only a clipboard of one copied beat for as long as the window is open.

    Every target is also a button of its own (PatternTargetButton) that Tab reaches in reading
    order, Space and Return press and a screen reader reads; the editor keeps them on its targets
    as the pattern changes shape.

    While the host plays, the slot being heard is lit (the window tells it which), and each
    circle's size and colour show its role's volume and mute, so the grid also shows what is
    being heard.
*/
class PatternEditor : public juce::Component,
                      private juce::AsyncUpdater
{
public:
    using HitTarget = tandrel::ui::PatternHitTarget;
    using PatternAction = tandrel::ui::PatternAction;

    enum class ActionIcon : int
    {
        reset = 0,
        copy = 1,
        paste = 2,
        removeSlot = 3,
        addSlot = 4
    };

    /** Stores the processor; nothing is lit until the window says what is heard. */
    explicit PatternEditor (ClickTrackProcessor&);
    ~PatternEditor() override;

    /** Called on the message thread after every release that hit a target. */
    std::function<void()> onChange;

    /** Where the editor reads the pattern it shows and clicks on: the processor's editable
        pattern unless replaced (tests give it patterns of any beat count). */
    std::function<tandrel::BeatPattern()> readPattern;

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** Carries out a click on the target, as a release on it does. */
    void performTarget (const HitTarget&);

    /** Puts a button on every target of the pattern as it is now; buttons of targets that are
        gone are hidden, never deleted, since one may be in the middle of its own press. */
    void refreshTargetButtons();

    /** The visible target buttons, in the order the targets are tried. */
    std::vector<PatternTargetButton*> getTargetButtons() const;

    /** One header button (29 × 29, or 22 × 22 in a compact cell): face, outline and icon. */
    void paintActionButton (juce::Graphics&, juce::Rectangle<float> area, ActionIcon, bool enabled, bool active) const;

    /** Lights the slot being heard (none: nothing lit); repaints only when it changed. */
    void setPlayingSlot (std::optional<PlayingSlot> slot);
    std::optional<PlayingSlot> getPlayingSlot() const noexcept { return playingSlot; }

    bool hasClipboard() const noexcept { return clipboard.has_value(); }
    std::optional<int> getCopiedBeatIndex() const noexcept { return copiedBeatIndex; }

private:
    void handleAsyncUpdate() override { refreshTargetButtons(); }
    void performAction (const HitTarget&);
    void paintSlot (juce::Graphics&, juce::Rectangle<float> square, tandrel::SubdivisionSound, bool playing) const;
    bool isRoleSilent (tandrel::SubdivisionSound) const;
    float roleVolumeFraction (tandrel::SubdivisionSound) const;

    ClickTrackProcessor& processor;
    std::optional<std::vector<tandrel::SubdivisionSound>> clipboard;
    std::optional<int> copiedBeatIndex;
    std::optional<PlayingSlot> playingSlot;
    std::vector<std::unique_ptr<PatternTargetButton>> targetButtons;
    /** The targets the buttons were last put on, to notice a pattern that changed shape. */
    std::vector<HitTarget> buttonTargets;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatternEditor)
};

} // namespace tandrel::ui

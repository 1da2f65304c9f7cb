/*
 * Each test builds a processor, attaches a SavedStateListener to it that counts host
 * notifications, drives one control with synthetic mouse events and compares the running count
 * after each gesture. The counts show which presses, drags, releases and double-clicks are treated
 * as edits.
 */
#include "ui/style/AppStyle.h"
#include "ui/pattern/PatternEditorLayout.h"
#include "ui/controls/DoubleTimeButton.h"
#include "ui/controls/HiCutKnob.h"
#include "ui/controls/MasterVolumeKnob.h"
#include "ui/controls/BottomControlsPanel.h"
#include "ui/controls/FeelPanel.h"
#include "ui/pattern/PatternEditor.h"
#include "ui/controls/VolumeStrip.h"
#include "ui/controls/VolumePanel.h"
#include "ui/controls/PitchKnob.h"
#include "ui/UiTestSupport.h"

#include "ui/controls/EditorValues.h"

#include <gtest/gtest.h>

// Edits that change what a saved project holds, but are no host parameters, tell the host so
// that it asks to save: once for each press-and-release, never for every step of a drag.

using namespace tandrel::uitest;

namespace
{
    // Linear search for the target matching action, beat and slot, where slot -1 stands for
    // beat-level actions. With no match it records a non-fatal failure and returns the origin, so
    // the test goes on and clicks at (0, 0).
    juce::Point<float> centreOf (const std::vector<tandrel::ui::PatternHitTarget>& targets, tandrel::ui::PatternAction action,
                                 int beat, int slot = -1)
    {
        for (const auto& target : targets)
            if (target.action == (int) action && target.beatIndex == beat && target.slotIndex == slot)
                return target.bounds.getCentre();

        ADD_FAILURE() << "no such target";
        return {};
    }
}

TEST (SavedStateNotification, patternEditsTellTheHostOncePerClickAndCopiesDoNot)
{
    using tandrel::ui::PatternAction;
    ClickTrackProcessor processor;
    tandrel::ui::PatternEditor editor (processor);
    editor.setSize (701, 296);
    SavedStateListener host (processor);

    // Targets come and go with the pattern (a beat at its reset shape has no reset button).
    const auto click = [&editor, &processor] (PatternAction action, int beat, int slot)
    {
        // Targets are recomputed from the current pattern before every click, because earlier
        // steps add or remove them. The 701 × 296 passed here must match the editor's size or the
        // centres land on the wrong controls.
        const auto targets = tandrel::ui::computePatternHitTargets (701, 296, processor.getEditablePattern());
        const auto at = centreOf (targets, action, beat, slot);
        editor.mouseDown (mouseAt (editor, at));
        editor.mouseUp (mouseAt (editor, at));
    };

    // heard is the cumulative count expected after the step. Copying leaves it at 2, and pasting
    // onto an identical beat leaves it at 3, because neither changes the saved pattern.
    struct Step { const char* what; PatternAction action; int beat; int slot; int heard; };
    const Step steps[] {
        { "cycle a slot", PatternAction::cycleSlot, 0, 0, 1 },
        { "add a slot", PatternAction::addSlot, 1, -1, 2 },
        { "copy a beat", PatternAction::copyBeat, 1, -1, 2 },
        { "paste it onto another", PatternAction::pasteBeat, 2, -1, 3 },
        { "paste it again: nothing changes", PatternAction::pasteBeat, 2, -1, 3 },
        { "reset a beat", PatternAction::resetBeat, 2, -1, 4 },
    };

    for (const auto& step : steps)
    {
        click (step.action, step.beat, step.slot);
        EXPECT_EQ (host.notifications, step.heard) << step.what;
    }
}

TEST (SavedStateNotification, aFeelDragTellsTheHostOnceWhenReleased)
{
    ClickTrackProcessor processor;
    auto swing = tandrel::ui::makeSwingValue (processor);
    auto pocket = tandrel::ui::makePocketValue (processor);
    tandrel::ui::FeelPanel panel (*swing, *pocket);
    panel.setSize (293, 210);
    SavedStateListener host (processor);

    // The swing track runs along y 50 from x 12 to 281; the pocket track along y 124.
    panel.mouseDown (mouseAt (panel, { 40.0f, 53.0f }));
    // Each drag event carries the press origin (40, 53); the count stays 0 through the whole drag
    // and rises only on the release below.
    for (const auto x : { 60.0f, 90.0f, 140.0f, 200.0f })
        panel.mouseDrag (mouseAt (panel, { x, 53.0f }, left, { 40.0f, 53.0f }));
    EXPECT_EQ (host.notifications, 0);
    panel.mouseUp (mouseAt (panel, { 200.0f, 53.0f }));
    EXPECT_EQ (host.notifications, 1);

    // A press that leaves the value where it was is no edit.
    panel.mouseDown (mouseAt (panel, { 200.0f, 53.0f }));
    // The press lands where the swing already sits after the drag, so the value does not move and
    // the count stays 1.
    panel.mouseUp (mouseAt (panel, { 200.0f, 53.0f }));
    EXPECT_EQ (host.notifications, 1);

    // A double-click on the pocket: the first press moves it, the second resets it.
    doubleClick (panel, { 200.0f, 127.0f });
    // The double-click adds two notifications, one per press: the first moves the pocket to x 200
    // and the second resets it to 0, giving 3.
    EXPECT_EQ (processor.getSettings().getPocketOffsetMs(), 0);
    EXPECT_EQ (host.notifications, 3);
}

TEST (SavedStateNotification, aPitchDragTellsTheHostOnceAndADoubleClickResetOnce)
{
    ClickTrackProcessor processor;
    auto pitch = tandrel::ui::makePitchValue (processor, 1);
    tandrel::ui::PitchKnob knob (*pitch, {}, "Normal", AppStyle::Palette::soundAccentGreen);
    knob.setSize (40, 40);
    SavedStateListener host (processor);

    // The drag moves 30 pixels up in 10-pixel steps and ends at 8 semitones, reported once on
    // release.
    pressDragRelease (knob, { { 20.0f, 20.0f }, { 20.0f, 10.0f }, { 20.0f, 0.0f }, { 20.0f, -10.0f } });
    EXPECT_FLOAT_EQ (processor.getSettings().getPitchSemitones (1), 8.0f);
    EXPECT_EQ (host.notifications, 1);

    // A press and release without movement leaves the pitch alone and sends nothing.
    pressDragRelease (knob, { { 20.0f, 20.0f } });
    EXPECT_EQ (host.notifications, 1);

    // Only the reset to 0 counts here, taking the total from 1 to 2.
    doubleClick (knob, { 20.0f, 20.0f });
    EXPECT_FLOAT_EQ (processor.getSettings().getPitchSemitones (1), 0.0f);
    EXPECT_EQ (host.notifications, 2);
}

TEST (SavedStateNotification, aDoubleTimeSwitchTellsTheHost)
{
    ClickTrackProcessor processor;
    tandrel::ui::DoubleTimeButton button (processor);
    button.setSize (56, 52);
    SavedStateListener host (processor);

    // One press and release switches double time on and notifies the host once.
    button.mouseDown (mouseAt (button, { 28.0f, 20.0f }));
    button.mouseUp (mouseAt (button, { 28.0f, 20.0f }));
    EXPECT_TRUE (processor.getSettings().getDoubleTimeEnabled());
    EXPECT_EQ (host.notifications, 1);
}

TEST (SavedStateNotification, anEditorClosedMidDragStillTellsTheHost)
{
    ClickTrackProcessor processor;
    SavedStateListener host (processor);

    {
        // The value and knob are destroyed at the end of this scope in the middle of a drag, with
        // no mouseUp.
        auto pitch = tandrel::ui::makePitchValue (processor, 0);
        tandrel::ui::PitchKnob knob (*pitch, {}, "Accent", AppStyle::Palette::soundAccentOrange);
        knob.setSize (40, 40);
        knob.mouseDown (mouseAt (knob, { 20.0f, 20.0f }));
        knob.mouseDrag (mouseAt (knob, { 20.0f, 5.0f }, left, { 20.0f, 20.0f }));
        EXPECT_EQ (host.notifications, 0);
    }

    // The 15-pixel drag left the pitch at 4 semitones. Tearing the knob down mid-gesture still
    // delivered exactly one notification.
    EXPECT_FLOAT_EQ (processor.getSettings().getPitchSemitones (0), 4.0f);
    EXPECT_EQ (host.notifications, 1);
}

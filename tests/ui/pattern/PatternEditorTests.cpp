/*
 * Drives the pattern editor through made-up mouse presses and releases, key presses and
 * accessibility handlers, then checks the beat pattern held by a ClickTrackProcessor and how many
 * times the editor's onChange fired. The fixture takes every click point from the same grid and
 * cell geometry functions the editor uses. It recomputes that geometry from the current pattern on
 * each call, so the points follow slots as they are added or removed. Further tests cover the row
 * holding the pattern toggle and bottom controls, a twelve-beat pattern drawn in compact cells,
 * and the per-target buttons that give keyboard and accessibility access.
 */
#include "support/FakeHost.h"
#include "ui/EditorLayout.h"
#include "ui/pattern/PatternEditorLayout.h"
#include "ui/pattern/PatternEditor.h"
#include "ui/pattern/PatternEditorToggle.h"
#include "ui/PatternToggleAndControlsRow.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

using namespace tandrel::uitest;
using tandrel::SubdivisionSound;

namespace
{
    // Short names for slot sounds, so that expected patterns read as plain lists.
    constexpr auto off = SubdivisionSound::off;
    constexpr auto normal = SubdivisionSound::normal;
    constexpr auto accent = SubdivisionSound::accent;
    constexpr auto ghost = SubdivisionSound::ghost;

    /** A pattern editor the size the editor gives it for four beats, on a fresh processor
        (no host yet, so the pattern has four beats of two slots). */
    struct PatternEditorTest : public ::testing::Test
    {
        // Members are initialised in declaration order, so the processor exists before the editor
        // is built around a reference to it.
        ClickTrackProcessor processor;
        tandrel::ui::PatternEditor editor { processor };
        // Counts onChange calls; tests compare it with the number of clicks to tell edits and
        // refreshes from clicks that do nothing.
        int changes = 0;

        PatternEditorTest()
        {
            // These 701 by 296 pixels must match the size passed to computePatternGrid in cell()
            // and to computePatternHitTargets, or the computed click points fall on the wrong
            // targets.
            editor.setSize (701, 296);
            editor.onChange = [this] { ++changes; };
        }

        // Returns a copy, so a value taken before a click can be compared with one read after it.
        tandrel::BeatPattern pattern() const { return processor.getEditablePattern(); }

        tandrel::ui::BeatCellGeometry cell (int beat) const
        {
            // Geometry is rebuilt from the pattern as it is now, because a beat's slot count
            // decides where its slot squares lie; after a "+" the old points no longer match.
            const auto current = pattern();
            return tandrel::ui::computeBeatCellGeometry (tandrel::ui::computePatternGrid (701, 296, (int) current.size()),
                                                         beat, (int) current[(size_t) beat].size());
        }

        /** A press and release at the point, as the framework delivers them. */
        void clickAt (juce::Point<float> point)
        {
            // Press and release land on the same point here; the editsHappenAtTheReleasePosition
            // test shows that the release position is the one that counts.
            editor.mouseDown (mouseAt (editor, point));
            editor.mouseUp (mouseAt (editor, point));
        }

        void clickSlot (int beat, int slot) { clickAt (cell (beat).slots[(size_t) slot].getCentre()); }
        void clickPlus (int beat)           { clickAt (cell (beat).plus.getCentre()); }
        void clickMinus (int beat)          { clickAt (cell (beat).minus.getCentre()); }
        // Each cell's buttons are taken as reset, copy and paste at indices 0, 1 and 2; all three
        // helpers rely on that order.
        void clickReset (int beat)          { clickAt (cell (beat).buttons[0].getCentre()); }
        void clickCopy (int beat)           { clickAt (cell (beat).buttons[1].getCentre()); }
        void clickPaste (int beat)          { clickAt (cell (beat).buttons[2].getCentre()); }
    };
}

//==============================================================================
TEST_F (PatternEditorTest, clickingASlotCyclesItsSoundAndFourClicksComeBackRound)
{
    // Precondition on the fresh pattern: beat 2 (index 1) holds normal then ghost; the loop's
    // expectations start from that normal.
    ASSERT_EQ (pattern()[1], (std::vector<SubdivisionSound> { normal, ghost }));

    // Each click moves the sound one step: normal to accent, then ghost, off, and back to normal
    // after the fourth.
    const std::vector<SubdivisionSound> expected { accent, ghost, off, normal };

    for (size_t i = 0; i < expected.size(); ++i)
    {
        clickSlot (1, 0);
        EXPECT_EQ (pattern()[1][0], expected[i]) << i;
    }

    EXPECT_EQ (changes, 4);
    // Beat 1 (index 0) still holds its fresh accent, ghost, so the clicks reached only the clicked
    // beat.
    EXPECT_EQ (pattern()[0], (std::vector<SubdivisionSound> { accent, ghost }));
}

TEST_F (PatternEditorTest, theWholeSlotSquareCountsWhateverSizeTheCircleIsDrawn)
{
    // A ghost role at 0 % draws its circles at half size; the corners of the square still hit.
    processor.getSettings().getVolumeParameter (2)->setValueNotifyingHost (0.0f);
    // Slot 2 of beat 3 starts as ghost, so the first hit turns it off and the second turns it to
    // normal.
    const auto square = cell (2).slots[1];

    clickAt (square.getTopLeft());
    EXPECT_EQ (pattern()[2][1], off);
    // Pulled in half a pixel so that the point sits inside the square rather than on its far edge.
    clickAt (square.getBottomRight() - juce::Point<float> (0.5f, 0.5f));
    EXPECT_EQ (pattern()[2][1], normal);

    // Just outside the square on the right: between the slot and "+" nothing is hit.
    clickAt ({ square.getRight() + 1.0f, square.getCentreY() });
    EXPECT_EQ (pattern()[2][1], normal);
    // Two, not three: the miss beside the square fires no onChange.
    EXPECT_EQ (changes, 2);
}

TEST_F (PatternEditorTest, plusAndMinusStopAtTheLimitsButStillRefresh)
{
    // Each "+" appends a ghost slot, taking beat 4 from two slots to four.
    clickPlus (3);
    clickPlus (3);
    EXPECT_EQ (pattern()[3], (std::vector<SubdivisionSound> { normal, ghost, ghost, ghost }));

    // At four slots "+" adds nothing, yet changes reaches 3: the editor calls onChange even when
    // the pattern cannot move.
    clickPlus (3);
    EXPECT_EQ (pattern()[3].size(), 4u);
    EXPECT_EQ (changes, 3);

    for (int i = 0; i < 3; ++i)
        clickMinus (3);

    EXPECT_EQ (pattern()[3], (std::vector<SubdivisionSound> { normal }));

    // Seven changes are the three "+" and four "-" clicks, both of the clicks at a limit included.
    clickMinus (3);
    EXPECT_EQ (pattern()[3], (std::vector<SubdivisionSound> { normal }));
    EXPECT_EQ (changes, 7);

    // The other beats never moved.
    EXPECT_EQ (pattern()[2], (std::vector<SubdivisionSound> { normal, ghost }));
}

TEST_F (PatternEditorTest, resetActsOnlyOnABeatThatDiffersFromItsResetPattern)
{
    // Every beat of a fresh pattern is already its reset pattern: the dimmed button does nothing.
    clickReset (2);
    // Unlike "+" and "-" at their limits, a reset with nothing to undo fires no onChange.
    EXPECT_EQ (changes, 0);

    // Slot 2 goes from ghost to off, then "+" appends a ghost, giving normal, off, ghost.
    clickSlot (2, 1);
    clickPlus (2);
    ASSERT_EQ (pattern()[2], (std::vector<SubdivisionSound> { normal, off, ghost }));
    // Zeroed so that the counts below cover only the resets.
    changes = 0;

    clickReset (2);
    EXPECT_EQ (pattern()[2], (std::vector<SubdivisionSound> { normal, ghost }));
    EXPECT_EQ (changes, 1);

    // The beat now matches its reset pattern again, so this second reset is ignored.
    clickReset (2);
    EXPECT_EQ (changes, 1);
}

TEST_F (PatternEditorTest, pasteBeforeAnyCopyChangesNothingButRefreshes)
{
    const auto before = pattern();

    for (int beat = 0; beat < 4; ++beat)
        clickPaste (beat);

    EXPECT_EQ (pattern(), before);
    // One change per paste, although the pattern is unchanged.
    EXPECT_EQ (changes, 4);
    EXPECT_FALSE (editor.hasClipboard());
}

TEST_F (PatternEditorTest, aPasteGivesTheBeatTheSoundsTheCopiedBeatHadWhenItWasCopied)
{
    clickSlot (1, 0);     // beat 2: orange, blue
    clickPlus (1);        // orange, blue, blue
    // The copy keeps the beat's sounds as they stand now, accent, ghost, ghost, not a link to the
    // beat.
    clickCopy (1);

    EXPECT_TRUE (editor.hasClipboard());
    EXPECT_EQ (editor.getCopiedBeatIndex(), std::optional<int> (1));

    clickSlot (1, 0);     // beat 2 moves on after the copy: blue, blue, blue
    clickPaste (3);

    // Beat 4 gets the copied snapshot, while beat 2 itself has moved on to ghost, ghost, ghost.
    EXPECT_EQ (pattern()[3], (std::vector<SubdivisionSound> { accent, ghost, ghost }));
    EXPECT_EQ (pattern()[1], (std::vector<SubdivisionSound> { ghost, ghost, ghost }));

    // The source beat's own paste is drawn disabled but restores it to its copied state.
    clickPaste (1);
    EXPECT_EQ (pattern()[1], (std::vector<SubdivisionSound> { accent, ghost, ghost }));

    // A later copy replaces the clipboard.
    clickCopy (0);
    // Beat 1's fresh accent, ghost replaces the earlier clipboard and is pasted onto beat 3.
    clickPaste (2);
    EXPECT_EQ (pattern()[2], (std::vector<SubdivisionSound> { accent, ghost }));
    EXPECT_EQ (editor.getCopiedBeatIndex(), std::optional<int> (0));
}

TEST_F (PatternEditorTest, releasesOutsideEveryTargetDoNothing)
{
    const auto before = pattern();

    // A corner, beat 1's title, a point between cells and one near the bottom-right; the test
    // expects none of them to be a target.
    for (const auto point : { juce::Point<float> { 5.0f, 5.0f }, cell (0).title.getCentre(),
                              juce::Point<float> { 350.0f, 100.0f }, juce::Point<float> { 690.0f, 290.0f } })
        clickAt (point);

    EXPECT_EQ (pattern(), before);
    EXPECT_EQ (changes, 0);
}

TEST_F (PatternEditorTest, editsHappenAtTheReleasePositionNotThePress)
{
    const auto slot = cell (1).slots[0].getCentre();
    const auto plus = cell (1).plus.getCentre();

    editor.mouseDown (mouseAt (editor, slot));
    // Pressed on slot 1 but released on "+": the beat gains a slot and slot 1 stays normal, so the
    // release decides.
    editor.mouseUp (mouseAt (editor, plus, left, slot));

    EXPECT_EQ (pattern()[1], (std::vector<SubdivisionSound> { normal, ghost, ghost }));
}

TEST_F (PatternEditorTest, aPatternWithoutBeatsIgnoresClicks)
{
    // readPattern is swapped for one that yields no beats, so the click must change nothing.
    editor.readPattern = [] { return tandrel::BeatPattern {}; };
    clickAt ({ 142.0f + 20.0f, 90.0f });
    EXPECT_EQ (changes, 0);
}

//==============================================================================
TEST (SecondRow, theToggleSitsBottomLeftAndTheBottomControlsInTheRightColumn)
{
    ClickTrackProcessor processor;
    tandrel::ui::PatternToggleAndControlsRow row (processor, false);
    row.setSize (701, 56);

    // At 701 by 56 the toggle is 194 by 30 on the bottom edge (26 = 56 - 30), and the controls
    // take the right 293 pixels (408 = 701 - 293).
    EXPECT_EQ (row.getToggle().getBounds(), juce::Rectangle<int> (0, 26, 194, 30));
    EXPECT_EQ (row.getBottomControls().getBounds(), juce::Rectangle<int> (408, 0, 293, 56));

    row.setSize (440, 20);
    // At 440 by 20 both shrink to the 20-pixel height; the controls narrow to 214 and stay flush
    // right at 226 = 440 - 214.
    EXPECT_EQ (row.getToggle().getBounds(), juce::Rectangle<int> (0, 0, 194, 20));
    EXPECT_EQ (row.getBottomControls().getBounds(), juce::Rectangle<int> (226, 0, 214, 20));
}

TEST (SecondRow, eachReleaseOnTheToggleFlipsItAndReportsTheNewState)
{
    ClickTrackProcessor processor;
    tandrel::ui::PatternToggleAndControlsRow row (processor, false);
    row.setSize (701, 56);

    std::vector<bool> reported;
    // Records each state the row reports, in order, so both flips can be checked.
    row.onPatternEditorToggled = [&reported] (bool expanded) { reported.push_back (expanded); };

    auto& toggle = row.getToggle();
    EXPECT_FALSE (toggle.isExpanded());

    // The second release happens far outside the toggle: it still counts.
    toggle.mouseDown (mouseAt (toggle, { 20.0f, 15.0f }));
    toggle.mouseUp (mouseAt (toggle, { 20.0f, 15.0f }));
    toggle.mouseDown (mouseAt (toggle, { 20.0f, 15.0f }));
    toggle.mouseUp (mouseAt (toggle, { 400.0f, -80.0f }, left, { 20.0f, 15.0f }));

    EXPECT_EQ (reported, (std::vector<bool> { true, false }));
    EXPECT_FALSE (toggle.isExpanded());

    // The row's second constructor argument sets the toggle's starting state.
    tandrel::ui::PatternToggleAndControlsRow expandedRow (processor, true);
    EXPECT_TRUE (expandedRow.getToggle().isExpanded());
}

TEST (SecondRow, theBottomControlsReportTheirChangesThroughTheRow)
{
    ClickTrackProcessor processor;
    tandrel::ui::PatternToggleAndControlsRow row (processor, false);
    row.setSize (701, 56);

    int changes = 0;
    row.onChange = [&changes] { ++changes; };

    auto& button = row.getBottomControls().getDoubleTimeButton();
    button.mouseDown (mouseAt (button, { 28.0f, 20.0f }));
    button.mouseUp (mouseAt (button, { 28.0f, 20.0f }));

    // One click on the double-time button sets the setting, and the row passes on exactly one
    // onChange.
    EXPECT_TRUE (processor.getSettings().getDoubleTimeEnabled());
    EXPECT_EQ (changes, 1);
}

//==============================================================================
TEST (PatternEditorLongBar, everyControlOfACompactCellEditsItsOwnBeat)
{
    // A host in 12/8: the processor's pattern has twelve beats, drawn in compact cells.
    tandrel::testing::EngineHarness host;
    host.playHead.position.timeSignature = std::make_pair (12, 8);
    // One processed block lets the processor take up the 12/8 signature, which the ASSERT confirms
    // as twelve beats.
    host.process (512);
    auto& processor = *host.processor;
    ASSERT_EQ (processor.getEditablePattern().size(), 12u);

    tandrel::ui::PatternEditor editor (processor);
    // The same height is passed to computePatternGrid in cell below, so the points match the
    // editor's own layout.
    const auto height = tandrel::ui::requiredEditorHeight (true, 12) - tandrel::ui::emptyPatternEditorHeight;
    editor.setSize (701, height);

    const auto cell = [&] (int beat)
    {
        const auto pattern = processor.getEditablePattern();
        return tandrel::ui::computeBeatCellGeometry (tandrel::ui::computePatternGrid (701, height, 12), beat,
                                                     (int) pattern[(size_t) beat].size());
    };
    const auto clickAt = [&] (juce::Point<float> point)
    {
        editor.mouseDown (mouseAt (editor, point));
        editor.mouseUp (mouseAt (editor, point));
    };

    const auto before = processor.getEditablePattern();
    // Compares every beat except the given one with the snapshot taken before the clicks.
    const auto onlyBeatChanged = [&] (int changed)
    {
        const auto now = processor.getEditablePattern();
        for (int beat = 0; beat < 12; ++beat)
            if (beat != changed && now[(size_t) beat] != before[(size_t) beat])
                return false;
        return true;
    };

    // The last beat, bottom right: "+" adds a slot, a click on the new slot cycles it.
    clickAt (cell (11).plus.getCentre());
    ASSERT_EQ (processor.getEditablePattern()[11].size(), before[11].size() + 1);
    // The new slot's sound is kept so that the next click can be seen to change it.
    const auto added = processor.getEditablePattern()[11].back();
    clickAt (cell (11).slots.back().getCentre());
    EXPECT_NE (processor.getEditablePattern()[11].back(), added);
    EXPECT_TRUE (onlyBeatChanged (11));

    // Copied from beat 12 and pasted on beat 7, then beat 7 reset and beat 12's "-".
    const auto beat12 = processor.getEditablePattern()[11];
    // Buttons 1 and 2 are copy and paste: beat 12 is copied and pasted onto beat 7.
    clickAt (cell (11).buttons[1].getCentre());
    clickAt (cell (6).buttons[2].getCentre());
    EXPECT_EQ (processor.getEditablePattern()[6], beat12);

    clickAt (cell (6).buttons[0].getCentre());
    EXPECT_EQ (processor.getEditablePattern()[6], tandrel::createResetBeatPattern (6));

    clickAt (cell (11).minus.getCentre());
    // "-" takes off the slot that "+" added, so beat 12 is back to its first length.
    EXPECT_EQ (processor.getEditablePattern()[11].size(), before[11].size());
}

//==============================================================================
namespace
{
    // Looks a button up by action, beat and slot; slot -1 stands for targets of a whole beat. A
    // nullptr result lets tests check that a button has gone.
    tandrel::ui::PatternTargetButton* buttonFor (tandrel::ui::PatternEditor& editor, tandrel::ui::PatternAction action,
                                                 int beat, int slot = -1)
    {
        for (auto* button : editor.getTargetButtons())
            if (button->getTarget().action == (int) action && button->getTarget().beatIndex == beat
                && button->getTarget().slotIndex == slot)
                return button;

        return nullptr;
    }

    const juce::KeyPress spaceKey { juce::KeyPress::spaceKey };
}

TEST_F (PatternEditorTest, everyTargetHasAButtonThatNamesItAndSitsOnIt)
{
    // Built from the same size and pattern as the editor, so the buttons must match these targets
    // one for one and in order.
    const auto targets = tandrel::ui::computePatternHitTargets (701, 296, pattern());
    const auto buttons = editor.getTargetButtons();
    ASSERT_EQ (buttons.size(), targets.size());

    for (size_t i = 0; i < targets.size(); ++i)
    {
        EXPECT_TRUE (buttons[i]->standsFor (targets[i])) << i;
        // Float target bounds are rounded out to the smallest integer rectangle that holds them.
        EXPECT_EQ (buttons[i]->getBounds(), targets[i].bounds.getSmallestIntegerContainer()) << i;
        EXPECT_TRUE (buttons[i]->getWantsKeyboardFocus());
        // The editor draws the targets and takes their clicks.
        bool takesClicks = true, childrenTakeClicks = true;
        buttons[i]->getInterceptsMouseClicks (takesClicks, childrenTakeClicks);
        EXPECT_FALSE (takesClicks);
    }

    // Titles count from one: beat index 1, slot index 1 of a two-slot beat reads "Beat 2, slot 2
    // of 2".
    EXPECT_EQ (buttonFor (editor, tandrel::ui::PatternAction::cycleSlot, 1, 1)->getTitle(), "Beat 2, slot 2 of 2");
    EXPECT_EQ (buttonFor (editor, tandrel::ui::PatternAction::addSlot, 3)->getTitle(), "Beat 4, add a slot");
    EXPECT_EQ (buttonFor (editor, tandrel::ui::PatternAction::copyBeat, 0)->getTitle(), "Beat 1, copy");
}

TEST_F (PatternEditorTest, spaceOnASlotCyclesItAsAClickDoesAndTellsTheHostOnce)
{
    auto* slot = buttonFor (editor, tandrel::ui::PatternAction::cycleSlot, 1, 0);
    ASSERT_NE (slot, nullptr);
    const auto handler = slot->createAccessibilityHandler();
    ASSERT_NE (handler->getValueInterface(), nullptr);
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::button);
    // The value interface reports the slot's sound by name.
    EXPECT_EQ (handler->getValueInterface()->getCurrentValueAsString(), "Normal");

    int hostTold = 0;
    // Counts only processor notifications flagged as non-parameter state, so one edit should add
    // exactly one.
    struct Listener : juce::AudioProcessorListener
    {
        int& count;
        explicit Listener (int& c) : count (c) {}
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& d) override { count += d.nonParameterStateChanged ? 1 : 0; }
    } listener (hostTold);
    processor.addListener (&listener);

    // keyPressed returns true when the key was used; space moves the slot from normal to accent,
    // as a click would.
    EXPECT_TRUE (slot->keyPressed (spaceKey));
    EXPECT_EQ (pattern()[1][0], accent);
    EXPECT_EQ (handler->getValueInterface()->getCurrentValueAsString(), "Accent");
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (hostTold, 1);

    // A reader names the sound it wants; the slot steps round to it.
    handler->getValueInterface()->setValueAsString ("off");
    EXPECT_EQ (pattern()[1][0], off);
    handler->getValueInterface()->setValueAsString ("cowbell");
    EXPECT_EQ (pattern()[1][0], off);
    ASSERT_TRUE (handler->getActions().invoke (juce::AccessibilityActionType::press));
    // The press action cycles the slot once, from off to normal.
    EXPECT_EQ (pattern()[1][0], normal);

    // The fixture's processor outlives this local listener, so the listener is removed before it
    // is destroyed.
    processor.removeListener (&listener);
}

TEST_F (PatternEditorTest, theButtonsFollowThePatternsShapeAndKeepStandingForTheirTargets)
{
    auto* plus = buttonFor (editor, tandrel::ui::PatternAction::addSlot, 2);
    ASSERT_NE (plus, nullptr);
    ASSERT_EQ (pattern()[2].size(), 2u);

    // The button that was pressed stays the beat's "+" (so the keys stay on it), and the new
    // slot has a button of its own.
    EXPECT_TRUE (plus->keyPressed (spaceKey));
    ASSERT_EQ (pattern()[2].size(), 3u);
    // The same object is still the "+" for beat 3, so keyboard focus stays with it.
    EXPECT_EQ (buttonFor (editor, tandrel::ui::PatternAction::addSlot, 2), plus);
    ASSERT_NE (buttonFor (editor, tandrel::ui::PatternAction::cycleSlot, 2, 2), nullptr);
    // Existing slot buttons update their titles to the new count of three.
    EXPECT_EQ (buttonFor (editor, tandrel::ui::PatternAction::cycleSlot, 2, 0)->getTitle(), "Beat 3, slot 1 of 3");

    // A reset makes its own button go (nothing left to reset); it goes by hiding, so the press
    // that removed it returns to a live object.
    auto* reset = buttonFor (editor, tandrel::ui::PatternAction::resetBeat, 2);
    ASSERT_NE (reset, nullptr);
    EXPECT_TRUE (reset->keyPressed (spaceKey));
    EXPECT_EQ (buttonFor (editor, tandrel::ui::PatternAction::resetBeat, 2), nullptr);
    EXPECT_FALSE (reset->isVisible());

    const auto targets = tandrel::ui::computePatternHitTargets (701, 296, pattern());
    // After the reset the button count again equals the target count.
    EXPECT_EQ (editor.getTargetButtons().size(), targets.size());
}

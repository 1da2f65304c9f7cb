/*
 * Drives the volume strip, the three-strip volume panel and the pitch knob with synthetic mouse
 * events against a real ClickTrackProcessor. It checks both the stored settings and, through
 * HostView, the gestures and writes a host would see. Each fixture holds the processor, the
 * component and an onChange counter, and strip tests use role 1 of a VolumePanel, whose roles 0 to
 * 2 start at 100, 70 and 30 percent. The tests check which roles move, that Alt extends an edit to
 * all three roles, that writes stay inside begun and ended gestures, and that presses off the
 * active areas are ignored.
 */
#include "ui/controls/VolumeStrip.h"
#include "ui/controls/VolumePanel.h"
#include "ui/controls/PitchKnob.h"
#include "ui/controls/EditorValues.h"
#include "ui/style/AppStyle.h"
#include "ui/controls/ControlMappings.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

using namespace tandrel::uitest;

namespace
{
    // An 80 × 300 strip: centre x 40, groove from y 40, 212 long, drag area y 32..260;
    // mute button (23, 4, 34, 24).
    constexpr float centreX = 40.0f;
    // This point lies inside the mute button (y 4..28) and above the drag area's top at y 32, so a
    // press here can only toggle mute.
    const juce::Point<float> onMuteButton { centreX, 15.0f };

    struct VolumeStripTest : public ::testing::Test
    {
        ClickTrackProcessor processor;
        HostView host { processor };
        tandrel::ui::VolumePanel panel { processor };
        // The strip belongs to the panel, and the fixture sizes it directly to 80 × 300 so that
        // the geometry noted above applies.
        tandrel::ui::VolumeStrip& strip = panel.getStrip (1);
        int changes = 0;

        VolumeStripTest()
        {
            strip.setSize (80, 300);
            strip.onChange = [this] { ++changes; };
        }

        float volume (int role) const { return processor.getSettings().getVolumeParameter ((size_t) role)->get(); }
        bool muted (int role) const { return processor.getSettings().getMuteParameter ((size_t) role)->get(); }
    };
}

TEST_F (VolumeStripTest, dragsSetTheVolumeFromThePointerAndFreezeOutsideTheDragArea)
{
    struct Case { std::vector<float> ys; float percent; };
    // With the groove at y 40 and 212 long, y 146 is halfway, and y 100 gives 1 - 60/212 ≈ 0.717,
    // stored as 72. Points outside the drag area (y 32..260) keep the last value, and a later
    // point inside follows the pointer again.
    const Case table[] {
        { { 146.0f }, 50.0f },                      // half way down the groove
        { { 146.0f, 100.0f }, 72.0f },              // 1 - 60/212
        { { 146.0f, 35.0f }, 100.0f },              // above the groove, still in the drag area
        { { 146.0f, 257.0f }, 0.0f },               // below the groove, still in the drag area
        { { 146.0f, 100.0f, 20.0f }, 72.0f },       // left the area upwards: frozen
        { { 146.0f, 100.0f, 400.0f }, 72.0f },      // left the area downwards: frozen
        { { 146.0f, 100.0f, 20.0f, 146.0f }, 50.0f } // back inside: follows again
    };

    for (const auto& c : table)
    {
        SCOPED_TRACE (c.percent);
        strip.mouseDown (mouseAt (strip, { centreX, c.ys.front() }));

        for (size_t i = 1; i < c.ys.size(); ++i)
            strip.mouseDrag (mouseAt (strip, { centreX, c.ys[i] }, left, { centreX, c.ys.front() }));

        strip.mouseUp (mouseAt (strip, { centreX, c.ys.back() }));
        EXPECT_FLOAT_EQ (volume (1), c.percent);
    }

    // Only the strip's own role moved, every write inside a gesture, every gesture closed.
    EXPECT_FLOAT_EQ (volume (0), 100.0f);
    EXPECT_FLOAT_EQ (volume (2), 30.0f);
    // Each table row is one press and release, so role 1 sees seven begins and seven ends.
    EXPECT_EQ (host.begins (processor.getSettings().getVolumeParameter (1)), (int) std::size (table));
    EXPECT_EQ (host.ends (processor.getSettings().getVolumeParameter (1)), (int) std::size (table));
    EXPECT_EQ (host.begins (processor.getSettings().getVolumeParameter (0)) + host.begins (processor.getSettings().getVolumeParameter (2)), 0);
    EXPECT_EQ (host.writesOutsideGestures(), 0);
    EXPECT_EQ (host.nestedGestures(), 0);
    EXPECT_EQ (host.openGestures(), 0);
}

TEST_F (VolumeStripTest, unchangedValuesAreNotSentAgain)
{
    // All four points map to 50%, so the host sees one write, while onChange is still counted four
    // times.
    pressDragRelease (strip, { { centreX, 146.0f }, { centreX, 146.2f }, { centreX, 146.0f }, { centreX, 146.3f } });

    EXPECT_FLOAT_EQ (volume (1), 50.0f);
    EXPECT_EQ (host.writes (processor.getSettings().getVolumeParameter (1)), 1);
    EXPECT_EQ (changes, 4);
}

TEST_F (VolumeStripTest, aPressOutsideTheDragAreaOpensNoGesture)
{
    // x 2 lies left of the drag area (x 8..72), so neither the press nor the drag to y 100 has any
    // effect.
    pressDragRelease (strip, { { 2.0f, 146.0f }, { 3.0f, 100.0f } });

    EXPECT_FLOAT_EQ (volume (1), 70.0f);
    EXPECT_EQ (host.totalBegins(), 0);
    EXPECT_EQ (host.totalWrites(), 0);
    EXPECT_EQ (changes, 0);
}

TEST_F (VolumeStripTest, altDragsMoveAllThreeRoles)
{
    // With Alt, one drag writes the same 72% to every role, each in its own gesture.
    pressDragRelease (strip, { { centreX, 146.0f }, { centreX, 100.0f } }, leftAlt);

    for (int role = 0; role < 3; ++role)
    {
        SCOPED_TRACE (role);
        EXPECT_FLOAT_EQ (volume (role), 72.0f);
        EXPECT_EQ (host.begins (processor.getSettings().getVolumeParameter ((size_t) role)), 1);
        EXPECT_EQ (host.ends (processor.getSettings().getVolumeParameter ((size_t) role)), 1);
    }

    // The next plain drag is the strip's own again.
    pressDragRelease (strip, { { centreX, 146.0f } });
    // The plain drag sets only role 1, so role 0 keeps the 72 the Alt drag gave it.
    EXPECT_FLOAT_EQ (volume (0), 72.0f);
    EXPECT_FLOAT_EQ (volume (1), 50.0f);
    EXPECT_EQ (host.writesOutsideGestures(), 0);
}

TEST_F (VolumeStripTest, theMuteButtonTogglesOneRoleOrWithAltAllThree)
{
    // Alt follows the strip's own role: it mutes all three when role 1 is unmuted and unmutes all
    // three when role 1 is muted.
    struct Step { juce::ModifierKeys mods; bool accent, normal, ghost; };
    const Step steps[] {
        { left, false, true, false },      // mute the strip's role
        { left, false, false, false },     // and unmute it
        { leftAlt, true, true, true },     // Alt on an unmuted role mutes all three
        { leftAlt, false, false, false },  // Alt on a muted role unmutes all three
    };

    for (const auto& step : steps)
    {
        strip.mouseDown (mouseAt (strip, onMuteButton, step.mods));
        strip.mouseUp (mouseAt (strip, onMuteButton, step.mods));
        EXPECT_EQ (muted (0), step.accent);
        EXPECT_EQ (muted (1), step.normal);
        EXPECT_EQ (muted (2), step.ghost);
    }

    // Role 0 sees gestures only from the two Alt presses, while role 1 sees them from all four.
    // onChange fires once per press, and the fader stays at 70%.
    EXPECT_EQ (host.begins (processor.getSettings().getMuteParameter (0)), 2);
    EXPECT_EQ (host.begins (processor.getSettings().getMuteParameter (1)), 4);
    EXPECT_EQ (host.totalBegins(), host.totalEnds());
    EXPECT_EQ (host.writesOutsideGestures(), 0);
    EXPECT_EQ (changes, 4);
    EXPECT_FLOAT_EQ (volume (1), 70.0f);
}

TEST_F (VolumeStripTest, altMuteWritesOnlyTheRolesWhoseStateDiffers)
{
    // Role 2 starts muted, and writesBefore is taken after that write so that only the Alt press
    // is measured.
    processor.getSettings().getMuteParameter (2)->setValueNotifyingHost (1.0f);
    const auto writesBefore = host.writes (processor.getSettings().getMuteParameter (2));

    strip.mouseDown (mouseAt (strip, onMuteButton, leftAlt));

    EXPECT_TRUE (muted (0) && muted (1) && muted (2));
    // Role 2 already matches the target state, so it gets no write, yet the Alt press still begins
    // and ends one gesture on it.
    EXPECT_EQ (host.writes (processor.getSettings().getMuteParameter (2)), writesBefore);
    EXPECT_EQ (host.begins (processor.getSettings().getMuteParameter (2)), 1);
    EXPECT_EQ (host.ends (processor.getSettings().getMuteParameter (2)), 1);
}

TEST_F (VolumeStripTest, aPressOnTheMuteButtonNeverMovesTheFader)
{
    // Dragging from a press on the mute button, even through the groove, never writes volume.
    strip.mouseDown (mouseAt (strip, onMuteButton));
    strip.mouseDrag (mouseAt (strip, { centreX, 60.0f }, left, onMuteButton));
    strip.mouseDrag (mouseAt (strip, { centreX, 200.0f }, left, onMuteButton));
    strip.mouseUp (mouseAt (strip, { centreX, 200.0f }, left, onMuteButton));

    EXPECT_TRUE (muted (1));
    EXPECT_FLOAT_EQ (volume (1), 70.0f);
    EXPECT_EQ (host.writes (processor.getSettings().getVolumeParameter (1)), 0);
    EXPECT_EQ (host.openGestures(), 0);
}

TEST_F (VolumeStripTest, doubleClickReturnsToZeroDecibels)
{
    // y 200 lies inside the double-click area (x 10..70, y 30..262). A plain double-click resets
    // role 1 alone, and with Alt it resets all three roles.
    doubleClick (strip, { centreX, 200.0f });

    EXPECT_FLOAT_EQ (volume (1), tandrel::ui::unityVolumePercent);
    EXPECT_FLOAT_EQ (volume (0), 100.0f);
    EXPECT_EQ (host.nestedGestures(), 0);
    EXPECT_EQ (host.openGestures(), 0);
    EXPECT_EQ (host.writesOutsideGestures(), 0);

    doubleClick (strip, { centreX, 200.0f }, leftAlt);
    for (int role = 0; role < 3; ++role)
        EXPECT_FLOAT_EQ (volume (role), tandrel::ui::unityVolumePercent) << role;

    EXPECT_EQ (host.openGestures(), 0);
    EXPECT_EQ (host.nestedGestures(), 0);
}

TEST_F (VolumeStripTest, doubleClickOutsideItsAreaChangesNothing)
{
    // Role 1 is first set to 40% through its normalised value, so any reset would show.
    processor.getSettings().getVolumeParameter (1)->setValueNotifyingHost (processor.getSettings().getVolumeParameter (1)->convertTo0to1 (40.0f));
    const auto writesBefore = host.totalWrites();

    // x 5 lies left of the double-click area and y 290 lies below it, so neither reset fires.
    strip.mouseDoubleClick (mouseAt (strip, { 5.0f, 200.0f }, left, { 5.0f, 200.0f }, 2));
    strip.mouseDoubleClick (mouseAt (strip, { centreX, 290.0f }, left, { centreX, 290.0f }, 2));

    EXPECT_FLOAT_EQ (volume (1), 40.0f);
    EXPECT_EQ (host.totalWrites(), writesBefore);
    EXPECT_EQ (changes, 0);
}

TEST_F (VolumeStripTest, theStripIsInactiveWhenNothingOfItsRoleCanBeHeard)
{
    // The strip turns inactive when its role is muted, when its volume is at zero or when master
    // gain is at zero. The first two conditions are undone before the next one is tried.
    EXPECT_FALSE (strip.isInactive());

    processor.getSettings().getMuteParameter (1)->setValueNotifyingHost (1.0f);
    EXPECT_TRUE (strip.isInactive());
    processor.getSettings().getMuteParameter (1)->setValueNotifyingHost (0.0f);

    processor.getSettings().getVolumeParameter (1)->setValueNotifyingHost (0.0f);
    EXPECT_TRUE (strip.isInactive());
    processor.getSettings().getVolumeParameter (1)->setValueNotifyingHost (0.5f);

    processor.getSettings().getMasterGainParameter()->setValueNotifyingHost (0.0f);
    EXPECT_TRUE (strip.isInactive());
}

//==============================================================================
TEST (VolumePanel, laysOutThreeStripsAndForwardsTheirChanges)
{
    ClickTrackProcessor processor;
    tandrel::ui::VolumePanel panel (processor);
    int changes = 0;
    panel.onChange = [&] { ++changes; };
    panel.setSize (292, 210);

    // A 292 px panel places its strips at the rectangles layOutVolumeStrips gives for that width.
    EXPECT_EQ (panel.getStrip (0).getBounds(), juce::Rectangle<int> (8, 2, 80, 206));
    EXPECT_EQ (panel.getStrip (1).getBounds(), juce::Rectangle<int> (106, 2, 80, 206));
    EXPECT_EQ (panel.getStrip (2).getBounds(), juce::Rectangle<int> (204, 2, 80, 206));

    auto& ghost = panel.getStrip (2);
    // (40, 15) is on the ghost strip's mute button in that strip's own coordinates. The toggle
    // reaches the panel's onChange once and leaves role 0 alone.
    ghost.mouseDown (mouseAt (ghost, { 40.0f, 15.0f }));
    EXPECT_TRUE (processor.getSettings().getMuteParameter (2)->get());
    EXPECT_FALSE (processor.getSettings().getMuteParameter (0)->get());
    EXPECT_EQ (changes, 1);
}

//==============================================================================
namespace
{
    struct PitchKnobTest : public ::testing::Test
    {
        ClickTrackProcessor processor;
        // Each role gets its own ControlledValue, and the knob edits the first one and takes the
        // other two for Alt edits.
        std::unique_ptr<tandrel::ui::ControlledValue> pitches[3] { tandrel::ui::makePitchValue (processor, 0),
                                                                   tandrel::ui::makePitchValue (processor, 1),
                                                                   tandrel::ui::makePitchValue (processor, 2) };
        tandrel::ui::PitchKnob knob { *pitches[0], { pitches[1].get(), pitches[2].get() }, "Accent",
                                      AppStyle::Palette::soundAccentOrange };
        int changes = 0;
        // Drags are measured against this press point, using only its vertical distance.
        const juce::Point<float> press { 20.0f, 100.0f };

        PitchKnobTest()
        {
            knob.setSize (40, 40);
            knob.onChange = [this] { ++changes; };
        }

        float pitch (int role) const { return processor.getSettings().getPitchSemitones ((size_t) role); }

        void drag (float toY, juce::ModifierKeys mods) { knob.mouseDrag (mouseAt (knob, { 20.0f, toY }, mods, press)); }
    };
}

TEST_F (PitchKnobTest, dragsAddWholeSemitonesOrHundredthsWithShift)
{
    // Dragging 30 px up at 4/15 semitone per pixel gives 8, and with Shift, at 0.01 per pixel, it
    // gives 0.3. The value display lasts while the press does, and only role 0 moves.
    knob.mouseDown (mouseAt (knob, press));
    EXPECT_TRUE (knob.isShowingValue());
    drag (70.0f, left);
    EXPECT_FLOAT_EQ (pitch (0), 8.0f);
    knob.mouseUp (mouseAt (knob, { 20.0f, 70.0f }));
    EXPECT_FALSE (knob.isShowingValue());

    processor.getSettings().setPitchSemitones (0, 0.0f);
    knob.mouseDown (mouseAt (knob, press, leftShift));
    drag (70.0f, leftShift);
    EXPECT_NEAR (pitch (0), 0.3f, 1.0e-5f);
    knob.mouseUp (mouseAt (knob, { 20.0f, 70.0f }));

    EXPECT_FLOAT_EQ (pitch (1), 0.0f);
    EXPECT_FLOAT_EQ (pitch (2), 0.0f);
    EXPECT_EQ (changes, 2);
}

TEST_F (PitchKnobTest, changingShiftMidDragRestartsFromTheStoredPitch)
{
    // A modifier change re-anchors the drag at the current pointer. The Shift step from y 98 to 88
    // is 10 px, giving 0.1 rather than the 0.12 measured from the press point.
    knob.mouseDown (mouseAt (knob, press));
    drag (98.0f, left);                  // running 0.533, stored 1
    EXPECT_FLOAT_EQ (pitch (0), 1.0f);
    drag (88.0f, leftShift);             // restarts from the stored 1, plus 0.1
    EXPECT_NEAR (pitch (0), 1.1f, 1.0e-5f);
    drag (87.0f, left);                  // restarts from the stored 1.1, plus 0.267: rounds to 1
    EXPECT_FLOAT_EQ (pitch (0), 1.0f);
    // Far beyond the range, the pitch clamps at +12.
    drag (-1000.0f, left);
    EXPECT_FLOAT_EQ (pitch (0), 12.0f);
    knob.mouseUp (mouseAt (knob, { 20.0f, -1000.0f }));
}

TEST_F (PitchKnobTest, altAppliesDragsAndResetsToAllThreeRoles)
{
    // Role 2 starts at -5 and still ends at 4, 15 px × 4/15, after the Alt drag, so Alt writes one
    // value to all roles instead of adding an offset.
    processor.getSettings().setPitchSemitones (2, -5.0f);

    knob.mouseDown (mouseAt (knob, press, leftAlt));
    drag (85.0f, leftAlt);
    knob.mouseUp (mouseAt (knob, { 20.0f, 85.0f }, leftAlt));

    for (int role = 0; role < 3; ++role)
        EXPECT_FLOAT_EQ (pitch (role), 4.0f) << role;

    // A plain double-click resets only the knob's own role to 0.
    doubleClick (knob, press);
    EXPECT_FLOAT_EQ (pitch (0), 0.0f);
    EXPECT_FLOAT_EQ (pitch (1), 4.0f);

    doubleClick (knob, press, leftAlt);
    for (int role = 0; role < 3; ++role)
        EXPECT_FLOAT_EQ (pitch (role), 0.0f) << role;
}

TEST_F (PitchKnobTest, theValueDisplayEndsOnTheThirdIdleTick)
{
    knob.mouseDown (mouseAt (knob, press));
    // After two idle timer ticks the display stays on, and the third tick ends it.
    knob.timerCallback();
    knob.timerCallback();
    EXPECT_TRUE (knob.isShowingValue());
    knob.timerCallback();
    EXPECT_FALSE (knob.isShowingValue());
}

TEST_F (PitchKnobTest, anOutOfRangeStoredPitchIsClampedBeforeDragging)
{
    // The stored 40 is clamped to 12 first, so 15 px down subtracts 4 and leaves 8.
    processor.getSettings().setPitchSemitones (0, 40.0f);
    knob.mouseDown (mouseAt (knob, press));
    drag (115.0f, left);
    EXPECT_FLOAT_EQ (pitch (0), 8.0f);
    knob.mouseUp (mouseAt (knob, { 20.0f, 115.0f }));
}

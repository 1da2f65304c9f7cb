/*
 * Drives the bottom row's controls with synthetic mouse events and checks two things: the
 * processor's parameter values, and the gesture record a HostView keeps of what the host was told.
 * Each knob test builds a ClickTrackProcessor, wraps a knob around a value made from it, and moves
 * the parameter to a start point. It then calls host.reset() so only the gesture under test is
 * counted. The DoubleTimeTest fixture replaces the button's engine read, so each test decides what
 * transport the host reports and whether the audio thread already plays double time. The last test
 * checks the panel's layout and that it forwards each control's changes.
 */
#include "ui/controls/DoubleTimeButton.h"
#include "ui/controls/HiCutKnob.h"
#include "ui/controls/MasterVolumeKnob.h"
#include "ui/controls/BottomControlsPanel.h"
#include "ui/controls/ControlMappings.h"
#include "ui/UiTestSupport.h"
#include "support/PollUntil.h"

#include "ui/controls/EditorValues.h"

#include <gtest/gtest.h>

using namespace tandrel::uitest;

namespace
{
    // Every press lands here and every drag is measured from it. The knobs are sized 56 by 52, so
    // x 28 is their middle, and a case's y minus 100 is the vertical travel, negative upwards.
    const juce::Point<float> press { 28.0f, 100.0f };

    // Both read the parameter in its own units, decibels or hertz, rather than as the normalised 0
    // to 1 value.
    float masterDb (const ClickTrackProcessor& p) { return p.getSettings().getMasterGainParameter()->get(); }
    float hiCutHz (const ClickTrackProcessor& p) { return p.getSettings().getHiCutParameter()->get(); }

    // Converts decibels to the normalised value before writing, since setValueNotifyingHost takes
    // 0 to 1. The HostView sees this write, which is why callers reset it afterwards.
    void setMasterDb (ClickTrackProcessor& p, float db)
    {
        p.getSettings().getMasterGainParameter()->setValueNotifyingHost (p.getSettings().getMasterGainParameter()->convertTo0to1 (db));
    }

    void setHiCutHz (ClickTrackProcessor& p, float hz)
    {
        p.getSettings().getHiCutParameter()->setValueNotifyingHost (p.getSettings().getHiCutParameter()->convertTo0to1 (hz));
    }

    // A host that counts as running: a fresh update (5 ms old), 120 bpm, a position and a
    // quarter-note meter. The double time cases that hold a switch until the bar line start from
    // it.
    ClickTrackProcessor::HostTransportState playingHost()
    {
        ClickTrackProcessor::HostTransportState state;
        state.updateCount = 10;
        state.ageMs = 5;
        state.isPlaying = true;
        state.hasTempo = true;
        state.bpm = 120.0;
        state.hasPpq = true;
        state.hasTimeSignature = true;
        state.denominator = 4;
        return state;
    }
}

//==============================================================================
TEST (MasterVolumeKnob, dragsFromZeroDecibelsCoverHalfTheTravelIn60Pixels)
{
    // Each row is a start level, the y where the drag ends and the level expected. From 0 dB, 60
    // pixels up (y 40) reaches the +6 dB top and 60 down (y 160) the -100 dB bottom; 30 up gives
    // +3 and 15 down gives -14. From -32 dB, 30 up gives 0. The last three rows leave the value
    // unchanged: there is no travel at y 100, and drags past either end stay clamped.
    struct Case { float startDb; float y; float db; };
    const Case table[] {
        { 0.0f, 40.0f, 6.0f },     { 0.0f, 160.0f, -100.0f }, { 0.0f, 70.0f, 3.0f },
        { 0.0f, 115.0f, -14.0f },  { -32.0f, 70.0f, 0.0f },   { 0.0f, 100.0f, 0.0f },
        { 6.0f, -500.0f, 6.0f },   { -100.0f, 160.0f, -100.0f },
    };

    for (const auto& c : table)
    {
        SCOPED_TRACE (c.y);
        ClickTrackProcessor processor;
        HostView host (processor);
        auto master = tandrel::ui::makeMasterValue (processor);
        tandrel::ui::MasterVolumeKnob knob (*master);
        knob.setSize (56, 52);
        setMasterDb (processor, c.startDb);
        // Forgets the write setMasterDb made, so begins, ends and writes count only this press.
        host.reset();

        knob.mouseDown (mouseAt (knob, press));
        // The knob shows its value only while pressed; after mouseUp it is hidden again.
        EXPECT_TRUE (knob.isShowingValue());
        // The last argument is the mouse-down position, which the knob measures the drag from.
        knob.mouseDrag (mouseAt (knob, { press.x, c.y }, left, press));
        knob.mouseUp (mouseAt (knob, { press.x, c.y }, left, press));

        EXPECT_NEAR (masterDb (processor), c.db, 0.051f);
        EXPECT_FALSE (knob.isShowingValue());
        // One gesture per press, even in the rows where the value never moves.
        EXPECT_EQ (host.begins (processor.getSettings().getMasterGainParameter()), 1);
        EXPECT_EQ (host.ends (processor.getSettings().getMasterGainParameter()), 1);
        EXPECT_EQ (host.writesOutsideGestures(), 0);
        // Writes happen only when the level changes, so the unmoved and clamped rows must write
        // nothing.
        EXPECT_EQ (host.writes (processor.getSettings().getMasterGainParameter()) > 0, c.db != c.startDb);
    }
}

TEST (MasterVolumeKnob, doubleClickReturnsToZeroInsideTheOpenGesture)
{
    ClickTrackProcessor processor;
    HostView host (processor);
    auto master = tandrel::ui::makeMasterValue (processor);
        tandrel::ui::MasterVolumeKnob knob (*master);
    knob.setSize (56, 52);
    setMasterDb (processor, -50.0f);
    host.reset();

    doubleClick (knob, press);

    EXPECT_FLOAT_EQ (masterDb (processor), 0.0f);
    // Each click of the double-click opens its own gesture, giving two begins and two ends with
    // none nested; the jump to 0 dB is written inside the second one.
    EXPECT_EQ (host.begins (processor.getSettings().getMasterGainParameter()), 2);
    EXPECT_EQ (host.ends (processor.getSettings().getMasterGainParameter()), 2);
    EXPECT_EQ (host.nestedGestures(), 0);
    EXPECT_EQ (host.writesOutsideGestures(), 0);

    // A double-click with no press before it opens and closes its own gesture.
    setMasterDb (processor, -14.0f);
    // This is mouseDoubleClick alone, with a click count of 2 and no mouseDown before it.
    knob.mouseDoubleClick (mouseAt (knob, press, left, press, 2));
    EXPECT_FLOAT_EQ (masterDb (processor), 0.0f);
    EXPECT_EQ (host.openGestures(), 0);
    EXPECT_FALSE (knob.isShowingValue());
}

TEST (MasterVolumeKnob, aLostReleaseEndsTheGestureOnTheThirdIdleTick)
{
    ClickTrackProcessor processor;
    HostView host (processor);
    auto master = tandrel::ui::makeMasterValue (processor);
        tandrel::ui::MasterVolumeKnob knob (*master);
    knob.setSize (56, 52);

    knob.mouseDown (mouseAt (knob, press));
    knob.mouseDrag (mouseAt (knob, { press.x, 80.0f }, left, press));
    // With mouseUp never arriving, the knob's timer ends the press: two ticks leave the gesture
    // open and the third closes it.
    knob.timerCallback();
    knob.timerCallback();
    EXPECT_EQ (host.openGestures(), 1);
    knob.timerCallback();
    EXPECT_EQ (host.openGestures(), 0);
    EXPECT_FALSE (knob.isShowingValue());

    // The release that finally arrives closes nothing twice.
    knob.mouseUp (mouseAt (knob, { press.x, 80.0f }, left, press));
    // The end count stays at 1 after the late mouseUp.
    EXPECT_EQ (host.ends (processor.getSettings().getMasterGainParameter()), 1);
}

TEST (MasterVolumeKnob, leavingWithNoButtonDownEndsThePress)
{
    ClickTrackProcessor processor;
    HostView host (processor);
    auto master = tandrel::ui::makeMasterValue (processor);
        tandrel::ui::MasterVolumeKnob knob (*master);
    knob.setSize (56, 52);

    knob.mouseDown (mouseAt (knob, press));
    knob.mouseDrag (mouseAt (knob, { press.x, 70.0f }, left, press));
    // Empty ModifierKeys mean no button is down, which ends the press; the 30-pixel drag before it
    // keeps its +3 dB.
    knob.mouseExit (mouseAt (knob, { 80.0f, 70.0f }, juce::ModifierKeys(), press));

    EXPECT_FALSE (knob.isShowingValue());
    EXPECT_EQ (host.openGestures(), 0);
    EXPECT_NEAR (masterDb (processor), 3.0f, 0.051f);
}

//==============================================================================
TEST (HiCutKnob, dragsAreLogarithmicAndDoubleClickOpensTheFilter)
{
    // Rows are start frequency, drag end and expected frequency, on a logarithmic scale from 300
    // Hz to 20 kHz. 120 pixels cover the whole range, and 60 pixels reach 2449.49 Hz, the
    // geometric middle: 300 × 20000 = 6,000,000, whose square root is about 2449.49. The same 60
    // pixels down from 20 kHz land on that middle too.
    struct Case { float startHz; float y; float hz; };
    const Case table[] {
        { 300.0f, -20.0f, 20000.0f }, { 300.0f, 40.0f, 2449.49f }, { 20000.0f, 220.0f, 300.0f },
        { 20000.0f, 160.0f, 2449.49f },
    };

    for (const auto& c : table)
    {
        SCOPED_TRACE (c.y);
        ClickTrackProcessor processor;
        HostView host (processor);
        auto hiCut = tandrel::ui::makeHiCutValue (processor);
        tandrel::ui::HiCutKnob knob (*hiCut);
        knob.setSize (56, 52);
        setHiCutHz (processor, c.startHz);
        host.reset();

        pressDragRelease (knob, { press, { press.x, c.y } });

        // The tolerance is relative (0.2 percent) because the expected values span nearly two
        // decades.
        EXPECT_NEAR (hiCutHz (processor), c.hz, c.hz * 0.002f);
        EXPECT_EQ (host.begins (processor.getSettings().getHiCutParameter()), 1);
        EXPECT_EQ (host.ends (processor.getSettings().getHiCutParameter()), 1);
        EXPECT_EQ (host.writesOutsideGestures(), 0);

        // A double-click opens the filter fully to 20 kHz, with its gestures balanced and not
        // nested.
        doubleClick (knob, press);
        EXPECT_FLOAT_EQ (hiCutHz (processor), 20000.0f);
        EXPECT_EQ (host.nestedGestures(), 0);
        EXPECT_EQ (host.openGestures(), 0);
        EXPECT_EQ (host.writesOutsideGestures(), 0);
    }
}

//==============================================================================
namespace
{
    // Holds a processor, a button on it, a transport state and the audio-thread flag that the
    // snapshot lambda reads. Tests change what the button sees by assigning these fields and
    // calling refreshFromProcessor.
    struct DoubleTimeTest : public ::testing::Test
    {
        ClickTrackProcessor processor;
        tandrel::ui::DoubleTimeButton button { processor };
        ClickTrackProcessor::HostTransportState transport;
        /** The double time the audio thread's last block played. */
        bool activeOnAudioThread = false;
        int changes = 0;

        DoubleTimeTest()
        {
            button.setSize (56, 52);
            // Replaces the button's read of the engine, building a snapshot from the fixture's
            // current fields on each call.
            button.readEngineSnapshot = [this]
            {
                tandrel::EngineSnapshot snapshot;
                snapshot.transport = transport;
                snapshot.doubleTimeActive = activeOnAudioThread;
                return snapshot;
            };
            button.onChange = [this] { ++changes; };
        }

        // One click is a mouseDown then a mouseUp at the same point; the modifier keys pick the
        // mouse button.
        void click (juce::ModifierKeys mods = left)
        {
            button.mouseDown (mouseAt (button, press, mods));
            button.mouseUp (mouseAt (button, press, mods));
        }
    };
}

TEST_F (DoubleTimeTest, withTheHostStoppedClicksToggleAtOnce)
{
    EXPECT_EQ (button.getName(), "2X time");

    // A default transport counts as stopped here, so the switch applies at once: requested and
    // active agree and nothing is pending.
    click();
    EXPECT_TRUE (processor.getSettings().getDoubleTimeEnabled());
    EXPECT_TRUE (button.isShowingRequested());
    EXPECT_TRUE (button.isShowingActive());
    EXPECT_FALSE (button.isShowingPending());
    EXPECT_TRUE (button.isEnabled());

    click();
    EXPECT_FALSE (processor.getSettings().getDoubleTimeEnabled());
    EXPECT_FALSE (button.isShowingActive());
    EXPECT_EQ (changes, 2);

    // A right-button click toggles nothing and fires no change.
    click (juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    EXPECT_FALSE (processor.getSettings().getDoubleTimeEnabled());
    EXPECT_EQ (changes, 2);
}

TEST_F (DoubleTimeTest, whileASwitchWaitsForTheBarTheButtonIgnoresClicksAndPulses)
{
    transport = playingHost();

    // With the host playing, a click only requests the switch; the audio thread keeps single time
    // until the bar line.
    click();
    EXPECT_TRUE (processor.getSettings().getDoubleTimeEnabled());
    EXPECT_FALSE (button.isShowingActive());   // the audio thread still plays single time
    EXPECT_TRUE (button.isShowingPending());
    EXPECT_FALSE (button.isEnabled());

    // A click delivered anyway (even to an enabled button) must not stack a second switch.
    button.setEnabled (true);
    click();
    EXPECT_TRUE (processor.getSettings().getDoubleTimeEnabled());
    // The change count staying at 1 shows the second click was dropped, not applied and undone.
    EXPECT_EQ (changes, 1);

    // The rim keeps pulsing at the requested rate while the switch waits.
    EXPECT_TRUE (tandrel::testing::pollUntil ([&] { button.refreshFromProcessor(); return button.getPulsePhase() > 0.0; }));

    // The bar line arrives: the audio thread switches, the button is free again.
    activeOnAudioThread = true;
    button.refreshFromProcessor();
    EXPECT_TRUE (button.isShowingActive());
    EXPECT_FALSE (button.isShowingPending());
    EXPECT_TRUE (button.isEnabled());
    // Once the switch is done the pulse stops and its phase returns to 0.
    EXPECT_DOUBLE_EQ (button.getPulsePhase(), 0.0);

    // From double time, a click requests the way back and waits again.
    click();
    EXPECT_FALSE (processor.getSettings().getDoubleTimeEnabled());
    EXPECT_TRUE (button.isShowingPending());
}

TEST_F (DoubleTimeTest, whenTheHostStopsAWaitingSwitchIsShownAsDone)
{
    transport = playingHost();
    click();
    EXPECT_TRUE (button.isShowingPending());

    transport.isPlaying = false;
    // Stopping the host settles a waiting switch at once: the requested state shows as active even
    // though activeOnAudioThread is still false.
    button.refreshFromProcessor();
    EXPECT_FALSE (button.isShowingPending());
    EXPECT_TRUE (button.isShowingActive());
    EXPECT_TRUE (button.isEnabled());

    // A host gone quiet for 2 s counts as stopped too.
    transport = playingHost();
    processor.getSettings().setDoubleTimeEnabled (false);
    activeOnAudioThread = true;
    transport.ageMs = 2000;
    // Here the setting (off) and the audio thread (on) disagree, yet nothing shows as pending, and
    // the next click is applied rather than dropped.
    button.refreshFromProcessor();
    EXPECT_FALSE (button.isShowingPending());
    click();
    EXPECT_TRUE (processor.getSettings().getDoubleTimeEnabled());
}

//==============================================================================
TEST (BottomControlsPanel, placesItsThreeControlsAndForwardsChanges)
{
    ClickTrackProcessor processor;
    tandrel::ui::BottomControlsPanel panel (processor);
    int changes = 0;
    panel.onChange = [&] { ++changes; };
    panel.setSize (293, 56);

    // At 293 by 56, the three 56 by 52 controls sit 2 pixels down and 66 pixels apart (10 between
    // them), from x 52 to 240, which leaves 53 pixels on the right.
    EXPECT_EQ (panel.getDoubleTimeButton().getBounds(), juce::Rectangle<int> (52, 2, 56, 52));
    EXPECT_EQ (panel.getHiCutKnob().getBounds(), juce::Rectangle<int> (118, 2, 56, 52));
    EXPECT_EQ (panel.getMasterVolumeKnob().getBounds(), juce::Rectangle<int> (184, 2, 56, 52));

    auto& master = panel.getMasterVolumeKnob();
    pressDragRelease (master, { press, { press.x, 90.0f } });
    auto& hiCut = panel.getHiCutKnob();
    pressDragRelease (hiCut, { press, { press.x, 140.0f } });
    auto& doubleTime = panel.getDoubleTimeButton();
    // The button gets only a mouseUp, and the panel still counts a third change from it.
    doubleTime.mouseUp (mouseAt (doubleTime, press));

    EXPECT_EQ (changes, 3);
}

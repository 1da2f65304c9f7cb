/*
 * Runs the editor's hand-drawn controls through keys, accessibility handlers and keyboard focus.
 * Each case gets a fresh EditorWorld and OpenEditor, so no case sees another's edits. A HostView
 * records the gestures and writes the host is told of. A SavedStateListener counts notifications
 * for settings that live in the saved state rather than in host parameters. Value controls share
 * one table of start values and per-key results; switches, focus order and the focus outline have
 * checks of their own.
 */
#include "ui/EditorTestSupport.h"
#include "ui/UiTestSupport.h"
#include "ui/controls/ControlMappings.h"
#include "ui/controls/SwitchControl.h"
#include "ui/controls/ValueControl.h"
#include "ui/style/FocusOutline.h"

#include <gtest/gtest.h>

#include <functional>

// Every hand-drawn control answers to the keys and to a screen reader as it answers to the
// mouse: the same values, the same host gestures, its value in its owner's own text.

using namespace tandrel::uitest;
using Role = ClickTrackProcessor::SoundRole;

namespace
{
    // Keys shared by the tests. Shift turns up into a fine step; delete is named reset because
    // each control returns to its default on it; 'a' stands for a key no control takes.
    const juce::KeyPress up { juce::KeyPress::upKey };
    const juce::KeyPress down { juce::KeyPress::downKey };
    const juce::KeyPress right { juce::KeyPress::rightKey };
    const juce::KeyPress fineUp { juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier, 0 };
    const juce::KeyPress pageUp { juce::KeyPress::pageUpKey };
    const juce::KeyPress pageDown { juce::KeyPress::pageDownKey };
    const juce::KeyPress home { juce::KeyPress::homeKey };
    const juce::KeyPress end { juce::KeyPress::endKey };
    const juce::KeyPress reset { juce::KeyPress::deleteKey };
    const juce::KeyPress space { juce::KeyPress::spaceKey };
    const juce::KeyPress returnKey { juce::KeyPress::returnKey };
    const juce::KeyPress letter { 'a' };

    /** A value control of the editor, where its value starts, and what each key makes of it. */
    struct ValueControlCase
    {
        const char* name;
        // Reaches the control through the editor's rows and panels.
        std::function<tandrel::ui::ValueControl& (ClickTrackEditor&)> find;
        /** The host parameter it moves, or none for a setting of the saved state. */
        std::function<juce::AudioProcessorParameter* (ClickTrackProcessor&)> parameter;
        // Written to the control's value before any key, in the control's own units.
        float start;
        // Each pair is one key and the value it should leave, each tried alone from start.
        std::vector<std::pair<juce::KeyPress, float>> keys;
        // Allowed distance from the expected value; 0 means the value must be exact.
        float tolerance;
    };

    // The feel panel is reached through the selector panel, which shows it in FEEL mode.
    tandrel::ui::FeelPanel& feelPanelOf (ClickTrackEditor& e)
    {
        return e.getFirstRow().getSelectorPanel().getFeelPanel();
    }

    const std::vector<ValueControlCase>& valueControlCases()
    {
        using tandrel::ui::hiCutPositionToHz;
        using tandrel::ui::masterPositionToDb;

        // Step sizes follow from the rows. Volume moves 1 percent per arrow, 0.1 with shift and 10
        // per page, and right acts as up. Hi-cut and master step in knob position, not units:
        // hi-cut moves 0.01 per arrow, 0.001 fine and 0.1 per page, so up from position 0.5
        // expects hiCutPositionToHz (0.51). Pitch steps 1 semitone, 0.01 fine and 10 per page
        // within -12 to 12. Swing's fine step is still a whole 1 within 0 to 45, and pocket pages
        // by 10 within -100 to 100.
        static const std::vector<ValueControlCase> cases {
            { "normal volume",
              [] (ClickTrackEditor& e) -> tandrel::ui::ValueControl& { return e.getFirstRow().getVolumePanel().getStrip (1); },
              [] (ClickTrackProcessor& p) -> juce::AudioProcessorParameter* { return p.getSettings().getVolumeParameter (1); },
              50.0f,
              { { up, 51.0f }, { right, 51.0f }, { down, 49.0f }, { fineUp, 50.1f }, { pageUp, 60.0f }, { pageDown, 40.0f },
                { home, 0.0f }, { end, 100.0f }, { reset, tandrel::ui::unityVolumePercent } },
              0.001f },
            { "hi-cut",
              [] (ClickTrackEditor& e) -> tandrel::ui::ValueControl& { return e.getSecondRow().getBottomControls().getHiCutKnob(); },
              [] (ClickTrackProcessor& p) -> juce::AudioProcessorParameter* { return p.getSettings().getHiCutParameter(); },
              hiCutPositionToHz (0.5f),
              { { up, hiCutPositionToHz (0.51f) }, { down, hiCutPositionToHz (0.49f) }, { fineUp, hiCutPositionToHz (0.501f) },
                { pageDown, hiCutPositionToHz (0.4f) }, { home, 300.0f }, { end, 20000.0f }, { reset, 20000.0f } },
              0.5f },
            { "master",
              [] (ClickTrackEditor& e) -> tandrel::ui::ValueControl& { return e.getSecondRow().getBottomControls().getMasterVolumeKnob(); },
              [] (ClickTrackProcessor& p) -> juce::AudioProcessorParameter* { return p.getSettings().getMasterGainParameter(); },
              -6.0f,
              { { pageUp, masterPositionToDb (tandrel::ui::masterDbToPosition (-6.0f) + 0.1f) },
                { down, masterPositionToDb (tandrel::ui::masterDbToPosition (-6.0f) - 0.01f) },
                { home, -100.0f }, { end, 6.0f }, { reset, 0.0f } },
              0.051f },   // the parameter keeps tenths of a decibel
            { "ghost pitch",
              [] (ClickTrackEditor& e) -> tandrel::ui::ValueControl& { return e.getFirstRow().getSelectorPanel().getPitchKnob (Role::ghost); },
              nullptr,
              2.0f,
              { { up, 3.0f }, { down, 1.0f }, { fineUp, 2.01f }, { pageUp, 12.0f }, { pageDown, -10.0f },
                { home, -12.0f }, { end, 12.0f }, { reset, 0.0f } },
              0.0001f },
            { "swing",
              [] (ClickTrackEditor& e) -> tandrel::ui::ValueControl& { return feelPanelOf (e).getLane (tandrel::ui::FeelLane::Kind::swing); },
              nullptr,
              20.0f,
              { { up, 21.0f }, { fineUp, 21.0f }, { down, 19.0f }, { pageUp, 30.0f }, { home, 0.0f }, { end, 45.0f }, { reset, 0.0f } },
              0.0f },
            { "pocket",
              [] (ClickTrackEditor& e) -> tandrel::ui::ValueControl& { return feelPanelOf (e).getLane (tandrel::ui::FeelLane::Kind::pocket); },
              nullptr,
              -5.0f,
              { { up, -4.0f }, { down, -6.0f }, { pageDown, -15.0f }, { home, -100.0f }, { end, 100.0f }, { reset, 0.0f } },
              0.0f },
        };

        return cases;
    }
}

//==============================================================================
TEST (ControlKeys, eachValueControlMovesByItsKeysInOneHostEditPerKey)
{
    for (const auto& c : valueControlCases())
    {
        for (const auto& [key, expected] : c.keys)
        {
            SCOPED_TRACE (juce::String (c.name) + " " + key.getTextDescription());
            // A new editor per key, so every key starts from the case's start value.
            EditorWorld world;
            OpenEditor editor (world);
            auto& control = c.find (*editor);
            control.getControlledValue().set (c.start);
            // Created after the start value is set, so the HostView counts only the key's own
            // edit.
            HostView host (editor.processor);
            SavedStateListener savedState (editor.processor);
            int changes = 0;
            control.onChange = [&changes] { ++changes; };

            // True means the control consumed the key, and its onChange fires exactly once.
            EXPECT_TRUE (control.keyPressed (key));

            EXPECT_NEAR (control.getControlledValue().get(), expected, c.tolerance);
            EXPECT_EQ (changes, 1);

            if (c.parameter != nullptr)
            {
                // The host records a key as it records a drag: one gesture around the write.
                auto* parameter = c.parameter (editor.processor);
                EXPECT_EQ (host.begins (parameter), 1);
                EXPECT_EQ (host.ends (parameter), 1);
                EXPECT_EQ (host.writes (parameter), 1);
                EXPECT_EQ (host.writesOutsideGestures(), 0);
                EXPECT_EQ (savedState.notifications, 0);
            }
            else
            {
                // Settings of the saved state never reach the host; they notify the saved state
                // once instead.
                EXPECT_EQ (host.totalWrites(), 0);
                EXPECT_EQ (savedState.notifications, 1);
            }
        }
    }
}

TEST (ControlKeys, keysAValueControlDoesNotUseReachTheWindowAndAKeyAtAnEndIsNoEdit)
{
    EditorWorld world;
    OpenEditor editor (world);
    HostView host (editor.processor);
    // Space, return and a letter are left unhandled, so they can go on to the window.
    auto& hiCut = editor->getSecondRow().getBottomControls().getHiCutKnob();

    for (const auto& key : { space, returnKey, letter })
        EXPECT_FALSE (hiCut.keyPressed (key)) << key.getTextDescription();

    // Wide open already: the host sees a gesture but no value it holds already.
    hiCut.getControlledValue().set (20000.0f);
    host.reset();
    // At the top of the range up is still reported as handled, and whatever gesture it opened is
    // closed again.
    EXPECT_TRUE (hiCut.keyPressed (up));
    EXPECT_EQ (host.totalWrites(), 0);
    EXPECT_EQ (host.openGestures(), 0);
}

TEST (ControlKeys, altArrowsMoveEveryRolesVolumeAndPitch)
{
    EditorWorld world;
    OpenEditor editor (world);
    HostView host (editor.processor);
    auto& settings = editor.processor.getSettings();
    // Alt with up makes one key act on all three roles.
    const juce::KeyPress altUp { juce::KeyPress::upKey, juce::ModifierKeys::altModifier, 0 };

    auto& strip = editor->getFirstRow().getVolumePanel().getStrip (0);
    strip.getControlledValue().set (40.0f);
    // Only strip 0 was set to 40, yet every role's volume ends at 41, each with one end of its own
    // and no gesture left open or nested.
    EXPECT_TRUE (strip.keyPressed (altUp));

    for (size_t role = 0; role < 3; ++role)
    {
        EXPECT_FLOAT_EQ (settings.getVolumeParameter (role)->get(), 41.0f) << role;
        EXPECT_EQ (host.ends (settings.getVolumeParameter (role)), 1) << role;
    }

    EXPECT_EQ (host.openGestures(), 0);
    EXPECT_EQ (host.nestedGestures(), 0);

    auto& knob = editor->getFirstRow().getSelectorPanel().getPitchKnob (Role::normal);
    // Alt-up on the normal pitch knob leaves all three roles at 1 semitone.
    EXPECT_TRUE (knob.keyPressed (altUp));

    for (size_t role = 0; role < 3; ++role)
        EXPECT_FLOAT_EQ (settings.getPitchSemitones (role), 1.0f) << role;
}

TEST (ControlKeys, aKeyDuringADragWritesInsideTheDragsGesture)
{
    EditorWorld world;
    OpenEditor editor (world);
    HostView host (editor.processor);
    auto& master = editor->getSecondRow().getBottomControls().getMasterVolumeKnob();
    master.setSize (56, 52);

    // mouseDown opens the drag's gesture. The page key writes into it instead of opening another,
    // and it stays open until mouseUp.
    master.mouseDown (mouseAt (master, { 28.0f, 20.0f }));
    EXPECT_TRUE (master.keyPressed (pageDown));
    EXPECT_EQ (host.openGestures(), 1);
    master.mouseUp (mouseAt (master, { 28.0f, 20.0f }));

    // One begin and one end in total: the key added no gesture of its own.
    EXPECT_EQ (host.totalBegins(), 1);
    EXPECT_EQ (host.totalEnds(), 1);
    EXPECT_EQ (host.nestedGestures(), 0);
    EXPECT_EQ (host.writesOutsideGestures(), 0);
}

//==============================================================================
TEST (ControlAccessibility, valueControlsAreSlidersThatReadAndSetTheirValues)
{
    struct Case
    {
        const char* name;
        std::function<tandrel::ui::ValueControl& (ClickTrackEditor&)> find;
        juce::String title;
        std::function<juce::String (ClickTrackProcessor&)> expectedText;
        double newValue;
        juce::String typed;
        float typedValue;
    };

    // newValue is set through the accessibility value interface in the control's own units. typed
    // is text in the form the reader shows, and typedValue is what it must parse to, such as 2.5
    // kHz giving 2500 Hz. The accent pitch text is read from index 0 of the pitch settings.
    const Case cases[] {
        { "volume", [] (ClickTrackEditor& e) -> tandrel::ui::ValueControl& { return e.getFirstRow().getVolumePanel().getStrip (2); },
          "Ghost volume", [] (ClickTrackProcessor& p) { return p.getSettings().getVolumeParameter (2)->getCurrentValueAsText(); },
          25.0, "64 %", 64.0f },
        { "hi-cut", [] (ClickTrackEditor& e) -> tandrel::ui::ValueControl& { return e.getSecondRow().getBottomControls().getHiCutKnob(); },
          "Hi cut", [] (ClickTrackProcessor& p) { return p.getSettings().getHiCutParameter()->getCurrentValueAsText(); },
          1000.0, "2.5 kHz", 2500.0f },
        { "master", [] (ClickTrackEditor& e) -> tandrel::ui::ValueControl& { return e.getSecondRow().getBottomControls().getMasterVolumeKnob(); },
          "Master level", [] (ClickTrackProcessor& p) { return p.getSettings().getMasterGainParameter()->getCurrentValueAsText(); },
          -12.0, juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92\xe2\x88\x9e dB")), -100.0f },
        { "pitch", [] (ClickTrackEditor& e) -> tandrel::ui::ValueControl& { return e.getFirstRow().getSelectorPanel().getPitchKnob (Role::accent); },
          "Accent pitch", [] (ClickTrackProcessor& p) { return tandrel::ui::formatPitch (p.getSettings().getPitchSemitones (0)); },
          -3.5, "+7 semitones", 7.0f },
        { "swing", [] (ClickTrackEditor& e) -> tandrel::ui::ValueControl& { return feelPanelOf (e).getLane (tandrel::ui::FeelLane::Kind::swing); },
          "Swing", [] (ClickTrackProcessor& p) { return tandrel::ui::swingRightText (p.getSettings().getSwingAmount(), true); },
          9.0, "45", 45.0f },
        { "pocket", [] (ClickTrackEditor& e) -> tandrel::ui::ValueControl& { return feelPanelOf (e).getLane (tandrel::ui::FeelLane::Kind::pocket); },
          "Pocket", [] (ClickTrackProcessor& p) { return tandrel::ui::formatPocketMs (p.getSettings().getPocketOffsetMs()); },
          -20.0, "+12 ms", 12.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EditorWorld world;
        OpenEditor editor (world);
        HostView host (editor.processor);
        auto& control = c.find (*editor);
        // Each control builds its handler on request; the handler and its value interface must
        // both exist.
        const auto handler = control.createAccessibilityHandler();
        ASSERT_NE (handler, nullptr);
        auto* value = handler->getValueInterface();
        ASSERT_NE (value, nullptr);

        EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::slider);
        EXPECT_EQ (handler->getTitle(), c.title);
        EXPECT_TRUE (handler->getActions().contains (juce::AccessibilityActionType::focus));
        EXPECT_FALSE (value->isReadOnly());
        // The reader's text is the owner's own text for the current value, so both show the same
        // words.
        EXPECT_EQ (value->getCurrentValueAsString(), c.expectedText (editor.processor));

        // setValue takes units, not a 0 to 1 fraction: 25 percent volume, 1000 Hz, -12 dB.
        value->setValue (c.newValue);
        EXPECT_NEAR (value->getCurrentValue(), c.newValue, 0.01);
        EXPECT_EQ (value->getCurrentValueAsString(), c.expectedText (editor.processor));

        // What the reader shows can be typed back: the owner's own text is understood.
        value->setValueAsString (c.typed);
        EXPECT_NEAR (control.getControlledValue().get(), c.typedValue, 0.01f);

        // Text that names no value changes nothing.
        value->setValueAsString ("loud");
        EXPECT_NEAR (control.getControlledValue().get(), c.typedValue, 0.01f);

        // The reader's range matches the controlled value's range at both ends.
        const auto range = value->getRange();
        ASSERT_TRUE (range.isValid());
        EXPECT_FLOAT_EQ ((float) range.getMinimumValue(), control.getControlledValue().getRange().getStart());
        EXPECT_FLOAT_EQ ((float) range.getMaximumValue(), control.getControlledValue().getRange().getEnd());

        // Every write the reader caused was inside a gesture that is now closed.
        EXPECT_EQ (host.openGestures(), 0);
        EXPECT_EQ (host.writesOutsideGestures(), 0);
    }
}

TEST (ControlAccessibility, switchesReadTheirStatePressAndSetIt)
{
    struct Case
    {
        const char* name;
        std::function<tandrel::ui::SwitchControl& (ClickTrackEditor&)> find;
        juce::String title;
        juce::AccessibilityRole role;
        juce::String before, after;
    };

    // Each row gives the state text before and after one press. Mute, double time and the pattern
    // editor are toggle buttons; the selector mode is a plain button and so offers no toggle
    // action.
    const Case cases[] {
        { "mute", [] (ClickTrackEditor& e) -> tandrel::ui::SwitchControl& { return e.getFirstRow().getVolumePanel().getStrip (1).getMuteButton(); },
          "Normal mute", juce::AccessibilityRole::toggleButton, "Unmuted", "Muted" },
        { "double time", [] (ClickTrackEditor& e) -> tandrel::ui::SwitchControl& { return e.getSecondRow().getBottomControls().getDoubleTimeButton(); },
          "Double time", juce::AccessibilityRole::toggleButton, "Off", "On" },
        { "pattern editor", [] (ClickTrackEditor& e) -> tandrel::ui::SwitchControl& { return e.getSecondRow().getToggle(); },
          "Pattern editor", juce::AccessibilityRole::toggleButton, "Shown", "Hidden" },
        { "selector mode", [] (ClickTrackEditor& e) -> tandrel::ui::SwitchControl& { return e.getFirstRow().getSelectorPanel().getModeToggle(); },
          "Sound selector mode", juce::AccessibilityRole::button, "Sounds", "Feel" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EditorWorld world;
        OpenEditor editor (world);
        // Shows the pattern editor, so its toggle reads Shown before the press.
        editor->setPatternEditorVisible (true);
        HostView host (editor.processor);
        auto& control = c.find (*editor);
        const auto handler = control.createAccessibilityHandler();
        ASSERT_NE (handler, nullptr);
        auto* value = handler->getValueInterface();
        ASSERT_NE (value, nullptr);

        EXPECT_EQ (handler->getRole(), c.role);
        EXPECT_EQ (handler->getTitle(), c.title);
        EXPECT_EQ (value->getCurrentValueAsString(), c.before);

        const auto& actions = handler->getActions();
        EXPECT_TRUE (actions.contains (juce::AccessibilityActionType::focus));
        EXPECT_EQ (actions.contains (juce::AccessibilityActionType::toggle), c.role == juce::AccessibilityRole::toggleButton);

        // Only toggle buttons are checkable, and their checked state follows isOn.
        if (c.role == juce::AccessibilityRole::toggleButton)
        {
            EXPECT_TRUE (handler->getCurrentState().isCheckable());
            EXPECT_EQ (handler->getCurrentState().isChecked(), control.isOn());
        }

        // Every switch offers press, which flips it to the other state.
        ASSERT_TRUE (actions.invoke (juce::AccessibilityActionType::press));
        EXPECT_EQ (value->getCurrentValueAsString(), c.after);

        // Setting the state it has changes nothing; naming the other one switches back;
        // a name of no state is ignored.
        value->setValueAsString (c.after);
        EXPECT_EQ (value->getCurrentValueAsString(), c.after);
        // The earlier state name still matches when upper-cased, so names match regardless of
        // case.
        value->setValueAsString (c.before.toUpperCase());
        EXPECT_EQ (value->getCurrentValueAsString(), c.before);
        value->setValueAsString ("sideways");
        EXPECT_EQ (value->getCurrentValueAsString(), c.before);

        EXPECT_EQ (host.openGestures(), 0);
        EXPECT_EQ (host.writesOutsideGestures(), 0);
    }
}

TEST (ControlKeys, spaceAndReturnPressASwitchAndOtherKeysPassThrough)
{
    struct Case
    {
        const char* name;
        std::function<tandrel::ui::SwitchControl& (ClickTrackEditor&)> find;
        std::function<bool (ClickTrackEditor&, ClickTrackProcessor&)> isOn;
    };

    const Case cases[] {
        { "mute", [] (ClickTrackEditor& e) -> tandrel::ui::SwitchControl& { return e.getFirstRow().getVolumePanel().getStrip (0).getMuteButton(); },
          [] (ClickTrackEditor&, ClickTrackProcessor& p) { return p.getSettings().getMuteParameter (0)->get(); } },
        { "double time", [] (ClickTrackEditor& e) -> tandrel::ui::SwitchControl& { return e.getSecondRow().getBottomControls().getDoubleTimeButton(); },
          [] (ClickTrackEditor&, ClickTrackProcessor& p) { return p.getSettings().getDoubleTimeEnabled(); } },
        { "pattern editor", [] (ClickTrackEditor& e) -> tandrel::ui::SwitchControl& { return e.getSecondRow().getToggle(); },
          [] (ClickTrackEditor& e, ClickTrackProcessor&) { return e.getPatternEditor().isVisible(); } },
        { "selector mode", [] (ClickTrackEditor& e) -> tandrel::ui::SwitchControl& { return e.getFirstRow().getSelectorPanel().getModeToggle(); },
          [] (ClickTrackEditor& e, ClickTrackProcessor&) { return e.getFirstRow().getSelectorPanel().getFeelPanel().isVisible(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EditorWorld world;
        OpenEditor editor (world);
        auto& control = c.find (*editor);
        // Each row's isOn reads the state where it is kept: a mute parameter, the double time
        // setting, or whether a panel is visible.
        const auto initially = c.isOn (*editor, editor.processor);
        int changes = 0;
        control.onChange = [&changes] { ++changes; };

        for (const auto& key : { up, down, letter })
            EXPECT_FALSE (control.keyPressed (key)) << key.getTextDescription();

        // Up, down and a letter return false and leave the state alone.
        EXPECT_EQ (c.isOn (*editor, editor.processor), initially);

        // Space flips the state and return flips it back, each firing one change.
        EXPECT_TRUE (control.keyPressed (space));
        EXPECT_NE (c.isOn (*editor, editor.processor), initially);
        EXPECT_TRUE (control.keyPressed (returnKey));
        EXPECT_EQ (c.isOn (*editor, editor.processor), initially);
        EXPECT_EQ (changes, 2);
    }
}

TEST (ControlKeys, altSpaceOnAMuteMutesEveryRoleInGesturesOfTheirOwn)
{
    EditorWorld world;
    OpenEditor editor (world);
    HostView host (editor.processor);
    auto& settings = editor.processor.getSettings();

    // Alt with space on the third strip's mute mutes all three roles, each in a gesture of its
    // own, none left open.
    EXPECT_TRUE (editor->getFirstRow().getVolumePanel().getStrip (2).getMuteButton()
                     .keyPressed (juce::KeyPress (juce::KeyPress::spaceKey, juce::ModifierKeys::altModifier, 0)));

    for (size_t role = 0; role < 3; ++role)
    {
        EXPECT_TRUE (settings.getMuteParameter (role)->get()) << role;
        EXPECT_EQ (host.begins (settings.getMuteParameter (role)), 1) << role;
    }

    EXPECT_EQ (host.openGestures(), 0);
    EXPECT_EQ (host.writesOutsideGestures(), 0);
}

TEST (ControlKeys, aDoubleTimeSwitchThatWaitsForItsBarIgnoresTheKeys)
{
    EditorWorld world;
    OpenEditor editor (world);
    auto& button = editor->getSecondRow().getBottomControls().getDoubleTimeButton();
    // The same playing host as the fixture tests use, with the numerator set as well; the snapshot
    // below sets only the transport.
    ClickTrackProcessor::HostTransportState transport;
    transport.updateCount = 10;
    transport.ageMs = 5;
    transport.isPlaying = true;
    transport.hasTempo = true;
    transport.bpm = 120.0;
    transport.hasPpq = true;
    transport.hasTimeSignature = true;
    transport.numerator = 4;
    transport.denominator = 4;
    button.readEngineSnapshot = [&transport]
    {
        tandrel::EngineSnapshot snapshot;
        snapshot.transport = transport;
        return snapshot;
    };

    // Space starts the switch, which then waits for the bar line.
    EXPECT_TRUE (button.keyPressed (space));
    ASSERT_TRUE (editor.processor.getSettings().getDoubleTimeEnabled());
    ASSERT_TRUE (button.isShowingPending());

    // Still waiting for the bar line: neither key nor reader stacks a second switch onto it,
    // not even on a button that was enabled again before it refreshed.
    button.keyPressed (space);
    // A press through the accessibility handler is dropped as well.
    button.createAccessibilityHandler()->getActions().invoke (juce::AccessibilityActionType::press);
    // Even after being enabled again by hand, the button drops return.
    button.setEnabled (true);
    button.keyPressed (returnKey);
    EXPECT_TRUE (editor.processor.getSettings().getDoubleTimeEnabled());
    // The setting and the state text both still read on, so none of the three inputs undid the
    // switch.
    EXPECT_TRUE (button.getStateText().startsWith ("On"));
}

//==============================================================================
TEST (ControlFocus, tabGoesThroughTheControlsInReadingOrder)
{
    EditorWorld world;
    OpenEditor editor (world);
    // The pattern editor is shown so that its toggle and its beat buttons take part in the order.
    editor->setPatternEditorVisible (true);
    auto& first = editor->getFirstRow();
    auto& selector = first.getSelectorPanel();
    auto& bottom = editor->getSecondRow().getBottomControls();
    auto& volumes = first.getVolumePanel();

    // Reading order: each volume strip then its mute, the mode toggle, each role's sample menu
    // then its pitch knob, the pattern toggle, and the bottom row left to right.
    const std::vector<juce::Component*> expected {
        &volumes.getStrip (0), &volumes.getStrip (0).getMuteButton(),
        &volumes.getStrip (1), &volumes.getStrip (1).getMuteButton(),
        &volumes.getStrip (2), &volumes.getStrip (2).getMuteButton(),
        &selector.getModeToggle(),
        &selector.getSampleSelector (Role::accent), &selector.getPitchKnob (Role::accent),
        &selector.getSampleSelector (Role::normal), &selector.getPitchKnob (Role::normal),
        &selector.getSampleSelector (Role::ghost), &selector.getPitchKnob (Role::ghost),
        &editor->getSecondRow().getToggle(),
        &bottom.getDoubleTimeButton(), &bottom.getHiCutKnob(), &bottom.getMasterVolumeKnob(),
    };

    const auto traverser = editor->createKeyboardFocusTraverser();
    // Lists every focusable component under the editor in traversal order.
    const auto all = traverser->getAllComponents (editor.editor.get());

    // Keeps only the expected controls, in the order the traverser gave, so other components
    // between them do not matter.
    std::vector<juce::Component*> controls;

    for (auto* component : all)
        if (std::find (expected.begin(), expected.end(), component) != expected.end())
            controls.push_back (component);

    EXPECT_EQ (controls, expected);

    // The pattern's buttons come after the controls above it, starting with beat 1.
    auto targets = editor->getPatternEditor().getTargetButtons();
    ASSERT_FALSE (targets.empty());
    const auto firstTarget = std::find (all.begin(), all.end(), targets.front());
    ASSERT_NE (firstTarget, all.end());
    // The first beat button comes after the master knob, the last control in the list.
    EXPECT_GT (firstTarget - all.begin(), std::find (all.begin(), all.end(), expected.back()) - all.begin());
    EXPECT_TRUE ((*firstTarget)->getTitle().startsWith ("Beat 1")) << (*firstTarget)->getTitle();

    // In FEEL mode the lanes take the menus' and knobs' place.
    selector.getModeToggle().keyPressed (space);
    const auto inFeel = traverser->getAllComponents (editor.editor.get());
    auto& swing = selector.getFeelPanel().getLane (tandrel::ui::FeelLane::Kind::swing);
    auto& pocket = selector.getFeelPanel().getLane (tandrel::ui::FeelLane::Kind::pocket);
    // Index of a component in the FEEL order; a component not present gives the list's size.
    const auto at = [&inFeel] (juce::Component* c) { return std::find (inFeel.begin(), inFeel.end(), c) - inFeel.begin(); };
    EXPECT_LT (at (&selector.getModeToggle()), at (&swing));
    EXPECT_LT (at (&swing), at (&pocket));
    EXPECT_LT (at (&pocket), at (&editor->getSecondRow().getToggle()));
    // The pitch knobs leave the order while the lanes stand in their place.
    EXPECT_EQ (std::find (inFeel.begin(), inFeel.end(), &selector.getPitchKnob (Role::accent)), inFeel.end());
}

TEST (ControlFocus, theOutlineIsDrawnOnlyAroundAFocusedControl)
{
    // Without the focus a control draws nothing more than it did; the ring itself is drawn
    // along the edge of its area and leaves the inside alone.
    juce::Component unfocused;
    // A component that has no keyboard focus.
    unfocused.setSize (40, 30);
    // The final true clears the image, so any drawn pixel shows as alpha above 0.
    juce::Image image (juce::Image::ARGB, 40, 30, true);
    {
        juce::Graphics g (image);
        tandrel::ui::drawFocusOutlineIfFocused (g, unfocused);
    }

    // Every pixel is still clear: nothing was drawn for the unfocused component.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << "," << y;

    juce::Image ring (juce::Image::ARGB, 40, 30, true);
    {
        juce::Graphics g (ring);
        // Draws the ring directly over the whole 40 by 30 area; this call needs no focused
        // component.
        tandrel::ui::drawFocusOutline (g, { 0.0f, 0.0f, 40.0f, 30.0f });
    }

    // Points one pixel in from the top and left edges are nearly opaque, while the centre stays
    // clear.
    EXPECT_GT (ring.getPixelAt (20, 1).getAlpha(), 200);
    EXPECT_GT (ring.getPixelAt (1, 15).getAlpha(), 200);
    EXPECT_EQ (ring.getPixelAt (20, 15).getAlpha(), 0);
}

/*
 * Tests the Standalone window's transport strip by driving its controls and keys, then reading the
 * StandaloneTransport, the logged transport line and a settings file. Most tests build an
 * EditorWorld, wrap it in a StandaloneEditor, and reach the strip and transport through that
 * wrapper. CapturedDiagnosticLines collects diagnostic lines so a test can compare the transport's
 * state line with startingWith. The restart tests open one SettingsFile twice, in two scopes, so
 * the first editor is gone before the second reads what it wrote. StandalonePreferences is also
 * tested on its own against a PropertySet that holds damaged text.
 */
#include "ui/standalone/StandaloneTestSupport.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// The Standalone's transport strip: what the user sets reaches the transport and the Standalone's own
// settings file, the space bar starts and stops, no other key reaches a control, and a plug-in window
// has no strip at all.

using namespace tandrel::uitest;
using tandrel::StandaloneTransport;
using tandrel::TransportMeter;

namespace
{
    /** The Standalone's settings file in the build tree, empty at first, removed afterwards. */
    struct SettingsFile
    {
        // Members are initialised before the body runs, so both deletions act on the unique path
        // below; a test that never writes leaves nothing behind.
        SettingsFile() { file.deleteFile(); }
        ~SettingsFile() { file.deleteFile(); }

        // Each call builds a new PropertiesFile over the same path with default options, and the
        // caller owns it. The tests declare it before the editor that uses it, so it is destroyed
        // after that editor.
        std::unique_ptr<juce::PropertiesFile> open() const
        {
            return std::make_unique<juce::PropertiesFile> (file, juce::PropertiesFile::Options());
        }

        // A fresh UUID per instance keeps tests from sharing a file, and the folder sits beside
        // the test executable.
        juce::File file = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                              .getParentDirectory().getChildFile ("test-standalone-settings")
                              .getChildFile (juce::Uuid().toString() + ".settings");
    };

    /** Runs the message loop until the condition holds (the text editor reports Return and Escape
        through a message); false if it never does. */
    bool dispatchUntil (std::function<bool()> condition)
    {
        // The ten-second limit is measured on the millisecond counter.
        const auto deadline = juce::Time::getMillisecondCounter() + 10000;

        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > deadline)
                return false;

            // Each pass runs queued messages for at most 5 ms and then checks again. Because the
            // condition is tested before the first pass, a condition that already holds returns
            // true without dispatching anything.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }

        return true;
    }

    // Walks depth-first, adding each parent before its children, so nested controls are found; the
    // root itself is not added.
    void collectDescendants (juce::Component& root, juce::Array<juce::Component*>& found)
    {
        for (auto* child : root.getChildren())
        {
            found.add (child);
            collectDescendants (*child, found);
        }
    }
}

//==============================================================================
TEST (TransportStrip, onlyTheStandaloneHasOne)
{
    // Both editors share one world, so the only difference between them is plug-in versus
    // Standalone.
    CapturedDiagnosticLines quiet;
    EditorWorld world;
    OpenEditor plugin (world);
    StandaloneEditor standalone (world);

    // A plug-in editor has no header, while the Standalone's header is the one its wrapper holds,
    // parented to the editor itself.
    EXPECT_EQ (plugin->getHeader(), nullptr);
    ASSERT_EQ (standalone->getHeader(), standalone.header.get());
    EXPECT_EQ (standalone.header->getParentComponent(), standalone.editor.get());
    // The output line, the strip (its top row and practice row) and the large count below them, which a
    // new Standalone shows.
    const auto above = 12 + 24 + 6 + 40 + 4 + 26 + 10 + tandrel::ui::BeatDisplay::largeHeight + 12;
    EXPECT_EQ (standalone->getHeight(), plugin->getHeight() + above);
    // The rows keep their places relative to one another, below the strip.
    EXPECT_EQ (standalone->getFirstRow().getY(), plugin->getFirstRow().getY() + above);
    // Checking the footer's bottom as well as the first row's top shows that nothing between them
    // grew or shrank; it only moved down.
    EXPECT_EQ (standalone->getStatusFooter().getBottom(), plugin->getStatusFooter().getBottom() + above);

    // A key that would start the Standalone does nothing in a plug-in window: the host keeps it.
    EXPECT_FALSE (plugin->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
}

// Space toggles the start request and the button's label; every other listed key is refused and
// changes nothing. Then every descendant of the strip is checked for the focus rules.
TEST (TransportStrip, theSpaceBarStartsAndStopsAndNoOtherKeyReachesAControl)
{
    CapturedDiagnosticLines lines;
    EditorWorld world;
    StandaloneEditor standalone (world);
    auto& transport = standalone.transport();

    EXPECT_FALSE (transport.isStartRequested());
    EXPECT_TRUE (standalone->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_TRUE (transport.isStartRequested());
    EXPECT_EQ (standalone.strip().getStartStopButton().getButtonText(), "Stop");
    // Exactly one running line is logged by the first press, and it carries the default tempo and
    // meter.
    EXPECT_TRUE (lines.startingWith ("Tandrel standalone transport: running tempo=120.0 meter=4/4").size() == 1);

    // These are keys a tempo control or the focus order could otherwise act on: Return, arrows,
    // plus, a letter and Tab.
    const juce::KeyPress otherKeys[] { juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::upKey),
                                       juce::KeyPress (juce::KeyPress::downKey), juce::KeyPress ('+'), juce::KeyPress ('t'),
                                       juce::KeyPress (juce::KeyPress::tabKey) };

    for (const auto& key : otherKeys)
    {
        // A false return means the window did not consume the key. The unchanged tempo and start
        // state show that no control acted on it either.
        EXPECT_FALSE (standalone->keyPressed (key)) << key.getTextDescription();
        EXPECT_EQ (transport.getTempo(), 120.0);
        EXPECT_TRUE (transport.isStartRequested());
    }

    EXPECT_TRUE (standalone->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_FALSE (transport.isStartRequested());
    EXPECT_EQ (standalone.strip().getStartStopButton().getButtonText(), "Start");

    // The window holds the keys; no control of the strip's top row takes them. The practice row's are
    // reached with Tab, as the rows' controls are, and a click never gives them the keys.
    EXPECT_TRUE (standalone->getWantsKeyboardFocus());
    juce::Array<juce::Component*> components;
    collectDescendants (standalone.strip(), components);
    // This guards against a walk that found nothing, which would make the loop below pass without
    // checking anything.
    ASSERT_TRUE (components.contains (&standalone.strip().getStartStopButton()));
    auto& practice = standalone.strip().getPracticeRow();

    // Focusable controls inside the practice row may take Tab focus but must not take it on a
    // click. All other descendants must not want focus at all, except the practice row container,
    // which is skipped.
    for (auto* component : components)
    {
        if (practice.isParentOf (component) && component->getWantsKeyboardFocus())
        {
            EXPECT_FALSE (component->getMouseClickGrabsKeyboardFocus()) << component->getTitle();
        }
        else if (component != &practice)
        {
            EXPECT_FALSE (component->getWantsKeyboardFocus()) << typeid (*component).name() << " " << component->getName();
        }
    }
}

TEST (TransportStrip, theTempoButtonsStepByOneOrByATenthWithShift)
{
    struct Case { double from; int direction; bool fine; double expected; };
    // A whole step lands on the next whole number rather than adding one: 87.4 goes up to 88 and
    // down to 87. A fine step moves by 0.1. Steps stop at the ends, so 400 up stays 400, 20
    // fine-down stays 20, and 399.5 up is held at 400.
    const Case cases[] {
        { 120.0, 1, false, 121.0 }, { 120.0, -1, false, 119.0 }, { 87.4, 1, false, 88.0 }, { 87.4, -1, false, 87.0 },
        { 120.0, 1, true, 120.1 }, { 87.0, -1, true, 86.9 }, { 400.0, 1, false, 400.0 }, { 20.0, -1, true, 20.0 },
        { 399.5, 1, false, 400.0 },
    };

    CapturedDiagnosticLines quiet;
    EditorWorld world;
    StandaloneEditor standalone (world);
    auto& field = standalone.strip().getTempoField();

    for (const auto& c : cases)
    {
        standalone.transport().setTempo (c.from);
        // Makes the field pick up the tempo just set on the transport, so that each step starts
        // from c.from.
        standalone.strip().refreshFromTransport();
        field.step (c.direction, c.fine);
        EXPECT_DOUBLE_EQ (standalone.transport().getTempo(), c.expected) << c.from << " " << c.direction << " " << c.fine;
        EXPECT_DOUBLE_EQ (field.getTempo(), c.expected);
    }
}

TEST (TransportStrip, theTempoCanBeDraggedAndTyped)
{
    CapturedDiagnosticLines quiet;
    EditorWorld world;
    StandaloneEditor standalone (world);
    auto& field = standalone.strip().getTempoField();
    auto& transport = standalone.transport();
    // Drags and clicks start at the centre of the number area, not the centre of the whole field.
    const auto centre = field.getNumberArea().getCentre().toFloat();

    // Up by 20 pixels: 10 BPM; with Shift, a tenth of that.
    pressDragRelease (field, { centre, centre.translated (0.0f, -10.0f), centre.translated (0.0f, -20.0f) });
    EXPECT_DOUBLE_EQ (transport.getTempo(), 130.0);
    // Shift and 20 pixels down give a tenth of minus 10, so 130 becomes 129.
    pressDragRelease (field, { centre, centre.translated (0.0f, 20.0f) }, leftShift);
    EXPECT_DOUBLE_EQ (transport.getTempo(), 129.0);
    // Neither drag opened typing; only a press and release without movement does.
    EXPECT_FALSE (field.isTyping());

    // A click without a drag opens the number for typing; Return takes it, Escape leaves it.
    field.mouseDown (mouseAt (field, centre));
    field.mouseUp (mouseAt (field, centre));
    ASSERT_TRUE (field.isTyping());
    // Fills the typing editor, sends it the finishing key, then pumps messages until typing
    // closes. It returns false on time-out, which the ASSERTs turn into a stop.
    const auto type = [&field] (const char* text, int finishingKey)
    {
        field.beginTyping().setText (text, false);
        field.beginTyping().keyPressed (juce::KeyPress (finishingKey));
        return dispatchUntil ([&field] { return ! field.isTyping(); });
    };

    ASSERT_TRUE (type ("87", juce::KeyPress::returnKey));
    EXPECT_DOUBLE_EQ (transport.getTempo(), 87.0);
    ASSERT_TRUE (type ("140", juce::KeyPress::escapeKey));
    EXPECT_DOUBLE_EQ (transport.getTempo(), 87.0);
    // Typed out of range: the nearest tempo there is.
    ASSERT_TRUE (type ("1000", juce::KeyPress::returnKey));
    // 1000 is above the 400 ceiling, so it is held at 400 rather than rejected.
    EXPECT_DOUBLE_EQ (transport.getTempo(), 400.0);
}

TEST (TransportStrip, readsATypedTempoOnlyWhenItIsANumber)
{
    struct Case { const char* text; std::optional<double> expected; };
    // Accepted are surrounding spaces, a comma as the decimal mark and a trailing BPM. Empty text,
    // a lone point, two points, letters, any other trailing word and negatives give nullopt,
    // meaning no tempo was read.
    const Case cases[] { { "87", 87.0 }, { " 87.5 ", 87.5 }, { "87,5", 87.5 }, { "120 BPM", 120.0 }, { "", std::nullopt },
                         { ".", std::nullopt }, { "1.2.3", std::nullopt }, { "abc", std::nullopt }, { "87 fast", std::nullopt },
                         { "-40", std::nullopt } };

    for (const auto& c : cases)
        EXPECT_EQ (tandrel::ui::TempoField::parseTypedTempo (c.text), c.expected) << c.text;
}

TEST (TransportStrip, meterCountInAndTapReachTheTransport)
{
    CapturedDiagnosticLines quiet;
    EditorWorld world;
    StandaloneEditor standalone (world);
    auto& strip = standalone.strip();
    auto& transport = standalone.transport();

    // sendNotificationSync makes each selection reach the transport before the next line runs.
    // Beat and note-value ids are the numbers themselves, and count-in ids are one more than the
    // bars: id 2 gives one bar here, and id 3 gives two in the restart test.
    strip.getBeatsSelector().setSelectedId (6, juce::sendNotificationSync);
    strip.getNoteValueSelector().setSelectedId (8, juce::sendNotificationSync);
    strip.getCountInSelector().setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (transport.getMeter(), (TransportMeter { 6, 8 }));
    EXPECT_EQ (transport.getCountInBars(), 1);

    // Taps of eighth notes at 174 a minute in 6/8: 87 quarter notes a minute.
    for (const auto time : { 10.0, 10.0 + 60.0 / 174.0, 10.0 + 2 * 60.0 / 174.0, 10.0 + 3 * 60.0 / 174.0 })
        strip.tap (time);

    EXPECT_DOUBLE_EQ (transport.getTempo(), 87.0);
    EXPECT_DOUBLE_EQ (strip.getTempoField().getTempo(), 87.0);
}

TEST (TransportStrip, theMeterMenusOfferEveryMeterUpToSixteenBeatsAndEachReachesTheTransport)
{
    CapturedDiagnosticLines quiet;
    EditorWorld world;
    StandaloneEditor standalone (world);
    auto& strip = standalone.strip();

    // Reads the item ids in menu order, so the comparisons below also check the order.
    const auto idsOf = [] (juce::ComboBox& box)
    {
        std::vector<int> ids;
        for (int i = 0; i < box.getNumItems(); ++i)
            ids.push_back (box.getItemId (i));
        return ids;
    };

    std::vector<int> everyBeatCount;
    for (int beats = 1; beats <= 16; ++beats)
        everyBeatCount.push_back (beats);

    EXPECT_EQ (idsOf (strip.getBeatsSelector()), everyBeatCount);
    // Note values are the powers of two up to 16, in rising order.
    EXPECT_EQ (idsOf (strip.getNoteValueSelector()), (std::vector<int> { 1, 2, 4, 8, 16 }));

    // Covers both ends of the beat range, 1 and 16, and both ends of the note values, whole notes
    // and sixteenths.
    const TransportMeter meters[] { { 7, 8 }, { 12, 8 }, { 16, 16 }, { 9, 4 }, { 3, 1 }, { 1, 2 } };

    for (const auto& meter : meters)
    {
        strip.getBeatsSelector().setSelectedId (meter.numerator, juce::sendNotificationSync);
        strip.getNoteValueSelector().setSelectedId (meter.denominator, juce::sendNotificationSync);
        EXPECT_EQ (standalone.transport().getMeter(), meter) << meter.numerator << "/" << meter.denominator;
    }
}

TEST (TransportStrip, settingsSurviveARestartAndNeverReachThePluginState)
{
    CapturedDiagnosticLines lines;
    EditorWorld world;
    // Declared outside the first editor's scope, so the file outlives both editors and is deleted
    // when the test ends.
    SettingsFile settings;
    juce::MemoryBlock stateBefore, stateAfter;

    {
        auto file = settings.open();
        StandaloneEditor first (world, file.get());
        // The plug-in state is captured before any change and again after all of them, to show the
        // changes never reach it.
        first.processor->getStateInformation (stateBefore);
        // An empty settings file: the defaults.
        EXPECT_EQ (lines.startingWith ("Tandrel standalone transport:"),
                   juce::StringArray ("Tandrel standalone transport: stopped tempo=120.0 meter=4/4 countIn=0 trainer=off 80-100/4x2 hold silentBars=off 4:4"));

        // The fine step takes 120 to 120.1, count-in id 3 means two bars, and the window scale
        // becomes 150 %.
        first.strip().getTempoField().step (1, true);
        first.strip().getBeatsSelector().setSelectedId (6, juce::sendNotificationSync);
        first.strip().getNoteValueSelector().setSelectedId (8, juce::sendNotificationSync);
        first.strip().getCountInSelector().setSelectedId (3, juce::sendNotificationSync);
        first->setUserScalePercent (150);
        first.processor->getStateInformation (stateAfter);
    }

    // The plug-in state does not hold the transport or the window size.
    EXPECT_EQ (stateBefore, stateAfter);

    // The settings file was written as the changes came, not only at a clean exit.
    ASSERT_TRUE (settings.file.existsAsFile());

    // Clearing leaves only what the second editor logs.
    lines.clear();
    auto file = settings.open();
    StandaloneEditor second (world, file.get());
    EXPECT_DOUBLE_EQ (second.transport().getTempo(), 120.1);
    EXPECT_EQ (second.transport().getMeter(), (TransportMeter { 6, 8 }));
    EXPECT_EQ (second.transport().getCountInBars(), 2);
    EXPECT_EQ (second->getUserScalePercent(), 150);
    // Running is not restored, so the second editor starts stopped.
    EXPECT_FALSE (second.transport().isStartRequested());
    EXPECT_EQ (lines.startingWith ("Tandrel standalone transport:"),
               juce::StringArray ("Tandrel standalone transport: stopped tempo=120.1 meter=6/8 countIn=2 trainer=off 80-100/4x2 hold silentBars=off 4:4"));

    // The plug-in windows' shared size setting was left alone.
    EXPECT_FALSE (world.userSettingsFile.existsAsFile());
}

TEST (TransportStrip, damagedSettingsGiveTheDefaults)
{
    struct Case { const char* tempo; const char* meter; const char* countIn; const char* scale;
                  double expectedTempo; TransportMeter expectedMeter; int expectedCountIn; int expectedScale; };
    // Each value is judged alone. Tempos outside 20 to 400 are held at the nearer end (1e9 gives
    // 400, 12 gives 20), while text that is not a number, including 87 BPM, gives 120. Meters with
    // more than 16 beats, a zero, a note value like 7 or an extra part give 4/4. Count-ins other
    // than 0, 1 or 2 give 0. A scale is brought to the nearest offered one (180 gives 175, 1e9
    // gives 200), and text gives 100.
    const Case cases[] {
        { "87", "6/8", "1", "125", 87.0, { 6, 8 }, 1, 125 },
        { "nan", "17/8", "3", "x", 120.0, { 4, 4 }, 0, 100 },
        { "96", "12/8", "2", "75", 96.0, { 12, 8 }, 2, 75 },
        { "1e9", "6/7", "-1", "1e9", 400.0, { 4, 4 }, 0, 200 },
        { "", "", "", "", 120.0, { 4, 4 }, 0, 100 },
        { "12", "0/4", "1.5", "180", 20.0, { 4, 4 }, 0, 175 },
        { "87 BPM", "6/8/8", "two", "150", 120.0, { 4, 4 }, 0, 150 },
    };

    for (const auto& c : cases)
    {
        juce::PropertySet settings;
        settings.setValue (tandrel::ui::StandalonePreferences::tempoKey, c.tempo);
        settings.setValue (tandrel::ui::StandalonePreferences::meterKey, c.meter);
        settings.setValue (tandrel::ui::StandalonePreferences::countInKey, c.countIn);
        settings.setValue (tandrel::ui::StandalonePreferences::scaleKey, c.scale);

        StandaloneTransport transport;
        // Starting from values other than the defaults shows that a case expecting defaults had
        // them written by the restore, not left in place.
        transport.setTempo (99.0);
        transport.setMeter ({ 2, 2 });
        // The preferences read the local PropertySet through a pointer; the set lives to the end
        // of the loop body.
        const tandrel::ui::StandalonePreferences preferences (&settings);
        preferences.restoreTransport (transport);

        EXPECT_DOUBLE_EQ (transport.getTempo(), c.expectedTempo) << c.tempo;
        EXPECT_EQ (transport.getMeter(), c.expectedMeter) << c.meter;
        EXPECT_EQ (transport.getCountInBars(), c.expectedCountIn) << c.countIn;
        EXPECT_EQ (preferences.getScalePercent(), c.expectedScale) << c.scale;
    }
}

//==============================================================================
TEST (TransportStrip, thePracticeControlsAnswerToKeysAndScreenReadersWithinTheirRanges)
{
    CapturedDiagnosticLines lines;
    EditorWorld world;
    StandaloneEditor standalone (world);
    auto& transport = standalone.transport();
    auto& row = standalone.strip().getPracticeRow();
    // Builds a key press with the given modifiers and no text character, and sends it straight to
    // the control.
    const auto key = [] (tandrel::ui::FocusableControl& control, int code, juce::ModifierKeys mods = {})
    { return control.keyPressed (juce::KeyPress (code, mods, 0)); };

    // The switches: Space or Return switches them, and a screen reader reads and switches them.
    EXPECT_FALSE (transport.isTrainerOn());
    // Space or Return switches a switch; the accessibility toggle action switches it back.
    EXPECT_TRUE (key (row.getTrainerSwitch(), juce::KeyPress::spaceKey));
    EXPECT_TRUE (transport.isTrainerOn());
    const auto trainerHandler = row.getTrainerSwitch().createAccessibilityHandler();
    EXPECT_TRUE (trainerHandler->getCurrentState().isChecked());
    EXPECT_TRUE (trainerHandler->getActions().invoke (juce::AccessibilityActionType::toggle));
    EXPECT_FALSE (transport.isTrainerOn());
    EXPECT_TRUE (key (row.getSilentBarsSwitch(), juce::KeyPress::returnKey));
    EXPECT_TRUE (transport.areSilentBarsOn());
    EXPECT_TRUE (key (row.getStartOverSwitch(), juce::KeyPress::spaceKey));
    EXPECT_EQ (transport.getTrainer().ending, tandrel::TrainerEnding::startOver);

    // The numbers: a step per arrow key (Shift: a tenth of a BPM), Home and End at the model's ranges.
    struct Case { tandrel::ui::PracticeNumber* number; std::function<double()> read; double up; double fineUp; double lowest; double highest; };
    // Starting from the defaults 80 to 100, step 4, 2 bars per step and 4:4, one up-arrow gives
    // 81, 101, 5, 3, 5 and 5. Shift adds 0.1 to the tempos and the step but a whole 1 to the bar
    // counts. Ranges are 20 to 400 for the tempos, 0.1 to 100 for the step, 1 to 64 for bars per
    // step, and 1 to 16 for played and silent bars.
    const Case cases[] {
        { &row.getStartTempo(), [&] { return transport.getTrainer().startBpm; }, 81.0, 81.1, 20.0, 400.0 },
        { &row.getTargetTempo(), [&] { return transport.getTrainer().targetBpm; }, 101.0, 101.1, 20.0, 400.0 },
        { &row.getStep(), [&] { return transport.getTrainer().stepBpm; }, 5.0, 5.1, 0.1, 100.0 },
        { &row.getBarsPerStep(), [&] { return (double) transport.getTrainer().barsPerStep; }, 3.0, 4.0, 1.0, 64.0 },
        { &row.getPlayedBars(), [&] { return (double) transport.getSilentBars().playedBars; }, 5.0, 6.0, 1.0, 16.0 },
        { &row.getSilentBars(), [&] { return (double) transport.getSilentBars().silentBars; }, 5.0, 6.0, 1.0, 16.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.number->getTitle());
        EXPECT_TRUE (key (*c.number, juce::KeyPress::upKey));
        EXPECT_NEAR (c.read(), c.up, 1.0e-9);
        EXPECT_TRUE (key (*c.number, juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier));
        EXPECT_NEAR (c.read(), c.fineUp, 1.0e-9);
        EXPECT_TRUE (key (*c.number, juce::KeyPress::endKey));
        EXPECT_NEAR (c.read(), c.highest, 1.0e-9);
        EXPECT_TRUE (key (*c.number, juce::KeyPress::upKey));
        // At the top, the key is still consumed even though the value stays put.
        EXPECT_NEAR (c.read(), c.highest, 1.0e-9) << "past the end";
        EXPECT_TRUE (key (*c.number, juce::KeyPress::homeKey));
        EXPECT_NEAR (c.read(), c.lowest, 1.0e-9);

        // A screen reader's value is held to the range and the step, too.
        const auto handler = c.number->createAccessibilityHandler();
        ASSERT_NE (handler->getValueInterface(), nullptr);
        // Both 1000 and minus 5 lie outside every range here, so each is held at that number's
        // ends.
        handler->getValueInterface()->setValue (1000.0);
        EXPECT_NEAR (c.read(), c.highest, 1.0e-9);
        handler->getValueInterface()->setValue (-5.0);
        EXPECT_NEAR (c.read(), c.lowest, 1.0e-9);
        // Even after every number has been pushed to its ends, the trainer and the cycle must
        // still pass their own validity checks.
        EXPECT_TRUE (transport.getTrainer().isValid());
        EXPECT_TRUE (transport.getSilentBars().isValid());
    }

    // The tempo tap and field leave a running trainer's tempo alone.
    row.getTrainerSwitch().press();
    ASSERT_TRUE (transport.isTrainerOn());
    for (int i = 0; i < 4; ++i)
        standalone.strip().tap (i * 0.5);
    EXPECT_DOUBLE_EQ (transport.getTempo(), 120.0);
}

TEST (TransportStrip, theTrainerAndSilentBarsSurviveARestartAndDamagedOnesGiveTheDefaults)
{
    CapturedDiagnosticLines lines;
    EditorWorld world;
    SettingsFile settings;

    {
        auto file = settings.open();
        StandaloneEditor first (world, file.get());
        auto& row = first.strip().getPracticeRow();
        row.getTrainerSwitch().press();
        // Each value is set as an edit of the control's own, and the second editor below reads
        // each back, so each must reach the settings file. The target is set below the start on
        // purpose.
        row.getStartTempo().setValueInOwnEdit (87.5f);
        row.getTargetTempo().setValueInOwnEdit (60.0f);
        row.getStep().setValueInOwnEdit (2.5f);
        row.getBarsPerStep().setValueInOwnEdit (8.0f);
        row.getStartOverSwitch().press();
        row.getSilentBarsSwitch().press();
        row.getPlayedBars().setValueInOwnEdit (3.0f);
        row.getSilentBars().setValueInOwnEdit (16.0f);
    }

    lines.clear();
    auto file = settings.open();
    StandaloneEditor second (world, file.get());
    EXPECT_TRUE (second.transport().isTrainerOn());
    // A target below the start is kept as set: 87.5 down to 60.
    EXPECT_EQ (second.transport().getTrainer(), (tandrel::TempoTrainer { 87.5, 60.0, 2.5, 8, tandrel::TrainerEnding::startOver }));
    EXPECT_TRUE (second.transport().areSilentBarsOn());
    EXPECT_EQ (second.transport().getSilentBars(), (tandrel::SilentBars { 3, 16 }));
    // Tempo, meter and count-in show their defaults, because the first editor changed none of
    // them.
    EXPECT_EQ (lines.startingWith ("Tandrel standalone transport:"),
               juce::StringArray ("Tandrel standalone transport: stopped tempo=120.0 meter=4/4 countIn=0 trainer=on 87.5-60/2.5x8 startOver silentBars=on 3:16"));

    struct Case { const char* on; const char* start; const char* step; const char* bars; const char* played; const char* silent;
                  bool expectedOn; tandrel::TempoTrainer expectedTrainer; tandrel::SilentBars expectedCycle; };
    // No target is stored, so it stays 100. The text 1 switches both features on, while yes and
    // empty text do not. A stored value outside its range, or one that is not a number, falls back
    // to its default rather than being held at an end: start 19 gives 80, not 20, and step 1e9
    // gives 4. The last case sits exactly on every top end and is kept.
    const Case cases[] {
        { "1", "90", "3", "4", "2", "1", true, { 90.0, 100.0, 3.0, 4 }, { 2, 1 } },
        { "yes", "19", "0", "65", "0", "17", false, { 80.0, 100.0, 4.0, 2 }, { 4, 4 } },
        { "", "nan", "1e9", "2.5", "x", "-1", false, { 80.0, 100.0, 4.0, 2 }, { 4, 4 } },
        { "1", "400", "100", "64", "16", "16", true, { 400.0, 100.0, 100.0, 64 }, { 16, 16 } },
    };

    for (const auto& c : cases)
    {
        juce::PropertySet stored;
        using Keys = tandrel::ui::StandalonePreferences;
        // The same text goes to both switches, so each case expects the trainer and silent bars to
        // agree.
        for (const auto* key : { Keys::trainerOnKey, Keys::silentBarsOnKey })
            stored.setValue (key, c.on);
        stored.setValue (Keys::trainerStartKey, c.start);
        stored.setValue (Keys::trainerStepKey, c.step);
        stored.setValue (Keys::trainerBarsKey, c.bars);
        stored.setValue (Keys::playedBarsKey, c.played);
        stored.setValue (Keys::silentBarsKey, c.silent);

        StandaloneTransport transport;
        tandrel::ui::StandalonePreferences (&stored).restoreTransport (transport);
        EXPECT_EQ (transport.isTrainerOn(), c.expectedOn) << c.on;
        EXPECT_EQ (transport.getTrainer(), c.expectedTrainer) << c.start << " " << c.step << " " << c.bars;
        EXPECT_EQ (transport.areSilentBarsOn(), c.expectedOn) << c.on;
        EXPECT_EQ (transport.getSilentBars(), c.expectedCycle) << c.played << " " << c.silent;
    }
}

/*
 * Tests the plug-in editor's shell: its fixed 749 px width and 344 px collapsed height, where each
 * row and child lands, and the z-order of its children. They also cover how expanding the pattern
 * editor sets the height from the beat count. Refreshes come from child changes, from a change
 * reported on any thread (applied at the next frame), or from a frame at least 500 ms after the
 * last look. EditorWorld stands in for the host, its clock and its connections, and OpenEditor
 * builds an editor on it. CapturedDiagnosticLines collects the overflow and metrics lines whose
 * once-per-change rules are checked here.
 */
#include "ui/EditorTestSupport.h"
#include "ui/EditorLayout.h"
#include "support/PollUntil.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tandrel::uitest;

namespace
{
    using R = juce::Rectangle<int>;

    // Prefixes used to pick the two kinds of diagnostic line out of everything that is captured.
    const juce::String overflowPrefix = "Tandrel layout overflow";
    const juce::String metricsPrefix = "Tandrel editor metrics";

    juce::Component* childAt (juce::Component& parent, int index) { return parent.getChildComponent (index); }

    /** Runs the message loop in short slices until the condition holds or two seconds pass. */
    template <typename Condition>
    bool dispatchUntil (Condition condition)
    {
        // The deadline is two seconds after the first call; the condition is tested before each
        // slice and once more at the end.
        const auto deadline = juce::Time::getMillisecondCounter() + 2000;
        while (! condition() && juce::Time::getMillisecondCounter() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        return condition();
    }

    // Every hook is a no-op except the editor open and close counts.
    struct CountingObserver : ClickTrackProcessor::Observer
    {
        // These point at counters owned by the test, which must outlive the observer.
        int* opened;
        int* closed;
        CountingObserver (int* o, int* c) : opened (o), closed (c) {}

        void recordDiagnosticBlock (const ClickTrackProcessor::HostCaptureResult&, const ClickTrackProcessor::HostTransportState&,
                                    tandrel::PlaybackGate, tandrel::ResetReason, const ClickTrackProcessor::AudioRenderStats&,
                                    int, uint32_t) noexcept override {}
        void countPreparation (double, int) noexcept override {}
        void countRelease() noexcept override {}
        void countStateRestore() noexcept override {}
        void countEditorOpened() noexcept override { ++*opened; }
        void countEditorClosed() noexcept override { ++*closed; }
        void countParameterChange (int) noexcept override {}
        void countParameterGesture (int, bool) noexcept override {}
    };
}

TEST (EditorShell, opensCollapsedAt749By344WithItsChildrenInPlace)
{
    CapturedDiagnosticLines captured;
    EditorWorld world;
    OpenEditor editor (world);

    EXPECT_EQ (editor->getWidth(), 749);
    EXPECT_EQ (editor->getHeight(), 344);
    EXPECT_FALSE (editor->isPatternEditorVisible());
    EXPECT_FALSE (editor->getPatternEditor().isVisible());
    EXPECT_FALSE (editor->getFeedbackPanel().isVisible());
    EXPECT_FALSE (editor->isResizable());

    // The collapsed height of 344 is 20 top + 210 first row + 10 gap + 56 second row + 6 gap + 22
    // footer + 20 bottom; the width of 749 is 24 + 701 + 24.
    EXPECT_EQ (editor->getFirstRow().getBounds(), R (24, 20, 701, 210));
    EXPECT_EQ (editor->getSecondRow().getBounds(), R (24, 240, 701, 56));
    EXPECT_EQ (editor->getStatusFooter().getBounds(), R (24, 302, 701, 22));
    EXPECT_TRUE (editor->getPatternEditor().getBounds().isEmpty());

    // The first row's panels and the second row's switch and controls, as the rows split them.
    EXPECT_EQ (editor->getFirstRow().getVolumePanel().getBounds(), R (0, 0, 292, 210));
    // The selector ends at 408 + 293 = 701, the row's right edge, leaving a 116 px gap after the
    // 292 px volume panel.
    EXPECT_EQ (editor->getFirstRow().getSelectorPanel().getBounds(), R (408, 0, 293, 210));
    EXPECT_EQ (editor->getSecondRow().getToggle().getBounds(), R (0, 26, 194, 30));
    // The bottom controls line up with the selector panel above them, at x 408 and 293 px wide.
    EXPECT_EQ (editor->getSecondRow().getBottomControls().getBounds(), R (408, 0, 293, 56));

    EXPECT_TRUE (captured.startingWith (overflowPrefix).isEmpty());
}

TEST (EditorShell, childrenFromBackToFront)
{
    EditorWorld world;
    OpenEditor editor (world);

    // The framework keeps its tooltip window always on top, in front of every other child.
    ASSERT_EQ (editor->getNumChildComponents(), 6);
    EXPECT_EQ (childAt (*editor, 0), &editor->getFeedbackPanel());
    EXPECT_EQ (childAt (*editor, 1), &editor->getFirstRow());
    EXPECT_EQ (childAt (*editor, 2), &editor->getSecondRow());
    EXPECT_EQ (childAt (*editor, 3), &editor->getPatternEditor());
    EXPECT_EQ (childAt (*editor, 4), &editor->getStatusFooter());
    EXPECT_EQ (childAt (*editor, 5), editor->getTooltipWindow());
    EXPECT_TRUE (editor->getTooltipWindow()->isAlwaysOnTop());

    // Every child draws with the editor's look-and-feel.
    EXPECT_EQ (&editor->getStatusFooter().getLookAndFeel(), &editor->getLookAndFeel());
    // The look-and-feel must be the editor's own type, not the framework default.
    EXPECT_NE (dynamic_cast<tandrel::ui::EditorLookAndFeel*> (&editor->getLookAndFeel()), nullptr);
}

TEST (EditorShell, expandingSizesTheWindowByTheBeatCount)
{
    struct Case { int beats; int height; R patternEditor; };
    // One and two beats share 156 px, and three and four share 296 (see the refresh test), so each
    // further pair of beats adds 140 px. With zero beats the pattern editor collapses to 0, giving
    // 304 + 6 + 22 + 20 = 352.
    const Case cases[] {
        { 1, 508, R (24, 304, 701, 156) },
        { 2, 508, R (24, 304, 701, 156) },
        { 4, 648, R (24, 304, 701, 296) },
        { 6, 788, R (24, 304, 701, 436) },
        { 0, 352, R (24, 304, 701, 0) },
    };

    for (const auto& c : cases)
    {
        // A fresh capture, world and editor for each case keep the overflow check from seeing
        // earlier cases.
        CapturedDiagnosticLines captured;
        EditorWorld world;
        world.beats = c.beats;
        OpenEditor editor (world);

        EXPECT_FALSE (editor->getSecondRow().getToggle().isExpanded());
        editor->getSecondRow().getToggle().onClick();
        EXPECT_TRUE (editor->getSecondRow().getToggle().isExpanded()) << c.beats;
        EXPECT_TRUE (editor->isPatternEditorVisible()) << c.beats;
        EXPECT_TRUE (editor->getPatternEditor().isVisible()) << c.beats;
        EXPECT_EQ (editor->getBounds().getHeight(), c.height) << c.beats;
        EXPECT_EQ (editor->getWidth(), 749) << c.beats;
        EXPECT_EQ (editor->getPatternEditor().getBounds(), c.patternEditor) << c.beats;
        // The footer always sits 6 px below the pattern editor; for four beats that is 304 + 296 +
        // 6 = 606, or 648 − 42.
        EXPECT_EQ (editor->getStatusFooter().getBounds(), R (24, c.height - 42, 701, 22)) << c.beats;
        EXPECT_TRUE (captured.startingWith (overflowPrefix).isEmpty()) << c.beats;

        // A second click collapses the window back to 344 and hides the pattern editor.
        editor->getSecondRow().getToggle().onClick();
        EXPECT_EQ (editor->getHeight(), 344) << c.beats;
        EXPECT_FALSE (editor->getPatternEditor().isVisible()) << c.beats;
    }
}

TEST (EditorShell, theDefaultBeatCountIsTheProcessorsPattern)
{
    ClickTrackProcessor processor;
    EditorWorld world;
    auto connections = world.connections();
    // With no readPattern connection, the beat count must come from the processor itself.
    connections.readPattern = nullptr;

    {
        ClickTrackEditor editor (processor, connections);
        editor.setPatternEditorVisible (true);
        // A processor that has heard no host plays four beats.
        EXPECT_EQ (editor.getHeight(), 648);
        // The processor is told before the editor goes out of scope, as in the other tests that
        // build an editor directly.
        processor.editorBeingDeleted (&editor);
    }
}

TEST (EditorShell, theRefreshFollowsTheBeatCountOnlyWhileExpanded)
{
    EditorWorld world;
    OpenEditor editor (world);

    world.beats = 6;
    // A refresh while collapsed reads the new count but must not grow the window.
    editor->refreshHostStateDisplay();
    EXPECT_EQ (editor->getHeight(), 344) << "collapsed windows keep their height";

    editor->setPatternEditorVisible (true);
    EXPECT_EQ (editor->getHeight(), 788);
    EXPECT_TRUE (editor->getSecondRow().getToggle().isExpanded()) << "the switch shows what the window shows";

    world.beats = 3;
    // Three beats lands on the same 648 height as four.
    editor->refreshHostStateDisplay();
    EXPECT_EQ (editor->getHeight(), 648);
    EXPECT_EQ (editor->getPatternEditor().getHeight(), 296);
}

TEST (EditorShell, changesNoListenerReportsAreTakenUpWithinHalfASecondOfFrames)
{
    EditorWorld world;
    OpenEditor editor (world);
    editor->setPatternEditorVisible (true);
    ASSERT_EQ (editor->getHeight(), 648);

    // A restored state changes the pattern's shape without a word; so does the update check's answer.
    world.beats = 6;
    world.update.updateAvailable = true;
    world.update.status = tandrel::UpdateStatus::updateFound;
    // World time moves 499 ms, one short of the half-second after which a frame re-reads state
    // nobody reported.
    world.nowMs += 499;
    editor->showFrame();
    EXPECT_EQ (editor->getHeight(), 648) << "nothing looked at before half a second has passed";

    // One more millisecond reaches the 500 ms threshold, so this frame takes up both the six beats
    // and the found update.
    world.nowMs += 1;
    editor->showFrame();
    EXPECT_EQ (editor->getHeight(), 788);
    EXPECT_TRUE (editor->getStatusFooter().getUpdateButton().isVisible());
}

TEST (EditorShell, aParameterChangedOnAnyThreadRefreshesTheWindowAtTheNextFrame)
{
    EditorWorld world;
    OpenEditor editor (world);
    editor->setPatternEditorVisible (true);
    world.beats = 6;

    // The host automates the master volume on a thread of its own.
    auto* master = editor.processor.getSettings().getMasterGainParameter();
    ASSERT_NE (master, nullptr);
    // The parameter is set from a separate thread and joined, so the change is reported off the
    // message thread.
    std::thread host ([master] { master->setValueNotifyingHost (0.25f); });
    host.join();
    EXPECT_EQ (editor->getHeight(), 648) << "nothing is done on the host's thread";

    editor->showFrame();
    // The reported change makes the next frame refresh at once, even though world time has not
    // moved.
    EXPECT_EQ (editor->getHeight(), 788) << "the whole window was brought in line at the frame";

    world.beats = 4;
    editor->showFrame();
    // With nothing reported and no time passed, the frame leaves the window alone, so the stale
    // 788 remains.
    EXPECT_EQ (editor->getHeight(), 788) << "a frame with nothing reported does no refresh";
}

TEST (EditorShell, aNewWindowOpensCollapsedWhateverTheLastOneShowed)
{
    EditorWorld world;
    ClickTrackProcessor processor;

    for (int i = 0; i < 2; ++i)
    {
        // Both iterations use the same processor; the second must still open collapsed after the
        // first expanded.
        ClickTrackEditor editor (processor, world.connections());
        EXPECT_EQ (editor.getHeight(), 344);
        EXPECT_FALSE (editor.getPatternEditor().isVisible());
        editor.setPatternEditorVisible (true);
        processor.editorBeingDeleted (&editor);
    }
}

TEST (EditorShell, theFeedbackFormCoversTheWindowAndReturnsToTheStateItCameFrom)
{
    for (const auto expanded : { false, true })
    {
        EditorWorld world;
        OpenEditor editor (world);
        editor->setPatternEditorVisible (expanded);
        const auto before = editor->getHeight();

        editor->getStatusFooter().getFeedbackButton().onClick();
        // The form takes the full 749 × 500 whatever the window's height was before.
        EXPECT_EQ (editor->getHeight(), 500) << expanded;
        EXPECT_TRUE (editor->getFeedbackPanel().isVisible());
        EXPECT_EQ (editor->getFeedbackPanel().getBounds(), R (0, 0, 749, 500));
        // The child second from last is the form, which means only the tooltip window lies above
        // it.
        EXPECT_EQ (editor->getChildComponent (editor->getNumChildComponents() - 2), &editor->getFeedbackPanel())
            << "the form is in front of everything but the tooltips";
        for (juce::Component* c : { (juce::Component*) &editor->getFirstRow(), (juce::Component*) &editor->getSecondRow(),
                                    (juce::Component*) &editor->getPatternEditor(), (juce::Component*) &editor->getStatusFooter() })
            EXPECT_FALSE (c->isEnabled());

        // A beat-count change under the form does not pull the window away from the form's size.
        world.beats = 6;
        editor->refreshHostStateDisplay();
        EXPECT_EQ (editor->getHeight(), 500);
        world.beats = 4;
        // Four beats is restored before leaving the form, so the expanded height to return to is
        // again 648.
        editor->refreshHostStateDisplay();

        editor->getFeedbackPanel().getBackButton().onClick();
        EXPECT_FALSE (editor->getFeedbackPanel().isVisible());
        // Closing the form restores both the height and the expanded state from before it opened,
        // and re-enables the four panels.
        EXPECT_EQ (editor->getHeight(), before) << expanded;
        EXPECT_EQ (editor->isPatternEditorVisible(), expanded);
        EXPECT_EQ (editor->getStatusFooter().getBounds(), R (24, before - 42, 701, 22));
        for (juce::Component* c : { (juce::Component*) &editor->getFirstRow(), (juce::Component*) &editor->getSecondRow(),
                                    (juce::Component*) &editor->getPatternEditor(), (juce::Component*) &editor->getStatusFooter() })
            EXPECT_TRUE (c->isEnabled());
    }
}

TEST (EditorShell, closingTheWindowWhileFeedbackIsInFlightIsSafe)
{
    juce::WaitableEvent release;
    std::atomic<int> finished { 0 };
    EditorWorld world;
    auto connections = world.connections();
    // The sender blocks for up to 10 s until release is signalled, which keeps the send in flight
    // while the editor is destroyed.
    connections.sendFeedback = [&release, &finished] (const juce::String&)
    {
        release.wait (10000);
        ++finished;
        return 200;
    };

    {
        ClickTrackProcessor processor;
        ClickTrackEditor editor (processor, connections);
        editor.openFeedbackForm();
        editor.getFeedbackPanel().getMessageEditor().setText ("Bye", true);
        editor.getFeedbackPanel().submit();
        ASSERT_TRUE (editor.getFeedbackPanel().isSending());
        // The editor and the processor are both destroyed here while the send is still blocked.
        processor.editorBeingDeleted (&editor);
    }

    // Unblocking the send after destruction must let it finish exactly once, with nothing left
    // waiting on the editor.
    release.signal();
    tandrel::testing::pollUntil ([&] { return finished.load() != 0; });
    EXPECT_EQ (finished.load(), 1);
}

TEST (EditorShell, theOverflowLineIsWrittenOncePerStretchOfTooSmallSizes)
{
    CapturedDiagnosticLines captured;
    EditorWorld world;
    OpenEditor editor (world);

    // Going to 300 starts a too-small stretch and logs once; 290 and the explicit resized() are
    // still within the stretch and add nothing.
    editor->setSize (749, 300);
    editor->setSize (749, 290);
    editor->resized();
    ASSERT_EQ (captured.startingWith (overflowPrefix).size(), 1);
    EXPECT_EQ (captured.startingWith (overflowPrefix)[0],
               "Tandrel layout overflow: required 344px but only 300px available inside the current editor budget");

    // Returning to the required 344 ends the stretch, so the drop to 320 logs a second line.
    editor->setSize (749, 344);
    editor->setSize (749, 320);
    ASSERT_EQ (captured.startingWith (overflowPrefix).size(), 2);
    EXPECT_TRUE (captured.startingWith (overflowPrefix)[1].contains ("required 344px but only 320px"));

    // Expanded over six beats the window needs 788.
    editor->setSize (749, 344);
    world.beats = 6;
    editor->setPatternEditorVisible (true);
    // Expanded over six beats the requirement rises to 788, so 700 is too small and logs a third
    // line.
    editor->setSize (749, 700);
    ASSERT_EQ (captured.startingWith (overflowPrefix).size(), 3);
    EXPECT_TRUE (captured.startingWith (overflowPrefix)[2].contains ("required 788px but only 700px"));
}

TEST (EditorShell, theMetricsLineIsWrittenOnceForEachChange)
{
    CapturedDiagnosticLines captured;
    EditorWorld world;
    OpenEditor editor (world);

    const auto metrics = captured.startingWith (metricsPrefix);
    ASSERT_EQ (metrics.size(), 1);
    // The first line comes from the opening layout: an Undefined wrapper, no peer and a 1.0 scale.
    EXPECT_EQ (metrics[0], "Tandrel editor metrics reason=resized wrapper=Undefined local=[0,0 749x344] targetHeight=344 "
                           "screen=[0,0 749x344] approxScale=1.000 desktopScale=1.000 peer=<none>");

    editor->resized();
    editor->refreshHostStateDisplay();
    editor->resized();
    // Resizing and refreshing with nothing different write no further metrics line.
    EXPECT_EQ (captured.startingWith (metricsPrefix).size(), 1) << "nothing changed";

    editor->setPatternEditorVisible (true);
    ASSERT_EQ (captured.startingWith (metricsPrefix).size(), 2);
    EXPECT_TRUE (captured.startingWith (metricsPrefix)[1].contains ("local=[0,0 749x648] targetHeight=648"));

    // A resized() at the expanded size repeats the last metrics, so the count stays at 2.
    editor->resized();
    EXPECT_EQ (captured.startingWith (metricsPrefix).size(), 2);
}

TEST (EditorShell, firstRowOverflowLineOncePerStretch)
{
    CapturedDiagnosticLines captured;
    ClickTrackProcessor processor;
    tandrel::ui::EditorLookAndFeel lookAndFeel;
    tandrel::ui::LevelsAndSoundsRow row (processor, lookAndFeel);

    row.setSize (440, 210);
    // At 440 the two 214 px panels leave a 12 px gap, with the selector right-aligned at 226.
    EXPECT_EQ (row.getVolumePanel().getBounds(), R (0, 0, 214, 210));
    EXPECT_EQ (row.getSelectorPanel().getBounds(), R (226, 0, 214, 210));
    row.setSize (430, 210);
    ASSERT_EQ (captured.lines.size(), 1);
    EXPECT_EQ (captured.lines[0], "TandrelFirstRow layout overflow: available 440px, minimum required 452px, mode=overflow");

    row.setSize (460, 210);
    EXPECT_EQ (row.getVolumePanel().getBounds(), R (0, 0, 214, 210));
    // The panels keep their 214 px width and the selector stays right-aligned, so the extra width
    // widens the gap to 32.
    EXPECT_EQ (row.getSelectorPanel().getBounds(), R (246, 0, 214, 210));
    EXPECT_EQ (captured.lines.size(), 1);

    row.setSize (440, 210);
    // The same 440 logs again once a wider size has come between.
    EXPECT_EQ (captured.lines.size(), 2);
}

TEST (EditorShell, theFirstRowForwardsItsPanelsChanges)
{
    ClickTrackProcessor processor;
    tandrel::ui::EditorLookAndFeel lookAndFeel;
    tandrel::ui::LevelsAndSoundsRow row (processor, lookAndFeel);
    int changes = 0;
    row.onChange = [&changes] { ++changes; };

    // Calling each panel's callback directly shows that the row wires both into its own onChange.
    row.getVolumePanel().onChange();
    row.getSelectorPanel().onChange();
    EXPECT_EQ (changes, 2);
}

TEST (EditorShell, checksForUpdatesOnlyInsideAPluginHost)
{
    struct Case { juce::AudioProcessor::WrapperType wrapper; int checks; };
    const Case cases[] {
        { juce::AudioProcessor::wrapperType_Undefined, 0 },
        { juce::AudioProcessor::wrapperType_VST3, 1 },
        { juce::AudioProcessor::wrapperType_AudioUnit, 1 },
        { juce::AudioProcessor::wrapperType_Standalone, 1 },
    };

    for (const auto& c : cases)
    {
        // A processor takes its wrapper type from the plug-in client that makes it.
        juce::AudioProcessor::setTypeOfNextNewPlugin (c.wrapper);
        EditorWorld world;
        OpenEditor editor (world);
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        ASSERT_EQ (editor.processor.wrapperType, c.wrapper);

        // Nothing before the window's first tick (a build step that only describes the editor
        // never gets one), then one check, and no more on later ticks.
        EXPECT_EQ (world.updateChecksStarted, 0);
        // For the Undefined case the condition can never hold, so the wait runs its full two
        // seconds and shows that no check starts.
        dispatchUntil ([&] { return world.updateChecksStarted == c.checks && c.checks > 0; });
        // A further 350 ms of ticks shows that no second check follows the first.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (350);
        EXPECT_EQ (world.updateChecksStarted, c.checks) << juce::AudioProcessor::getWrapperTypeDescription (c.wrapper);
    }
}

TEST (EditorShell, countsOpeningAndClosingWithTheRecorder)
{
    int opened = 0, closed = 0;
    ClickTrackProcessor::Services services;
    services.createObserver = [&] (ClickTrackProcessor&) { return std::make_unique<CountingObserver> (&opened, &closed); };
    ClickTrackProcessor processor (std::move (services));
    EditorWorld world;

    auto editor = std::make_unique<ClickTrackEditor> (processor, world.connections());
    // The constructor alone reports the opening, and the close is counted only once the editor is
    // destroyed.
    EXPECT_EQ (opened, 1);
    EXPECT_EQ (closed, 0);
    processor.editorBeingDeleted (editor.get());
    editor.reset();
    EXPECT_EQ (closed, 1);
}

TEST (EditorShell, theChildrensChangesEndInTheRefresh)
{
    EditorWorld world;
    OpenEditor editor (world);
    editor->setPatternEditorVisible (true);

    // A change reported by any panel re-reads the beat count at once, without waiting for the timer.
    world.beats = 6;
    // Each of the three children's onChange callbacks must re-read the beat count at once, without
    // waiting for a frame or the half-second timer.
    editor->getFirstRow().onChange();
    EXPECT_EQ (editor->getHeight(), 788);
    world.beats = 1;
    editor->getSecondRow().onChange();
    EXPECT_EQ (editor->getHeight(), 508);
    world.beats = 4;
    editor->getPatternEditor().onChange();
    EXPECT_EQ (editor->getHeight(), 648);
}

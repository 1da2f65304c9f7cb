#include "ui/EditorTestSupport.h"
#include "ui/UiTestSupport.h"
#include "ui/style/AppStyle.h"
#include "support/FakeHost.h"
#include "support/HostTimeline.h"

#include <gtest/gtest.h>

#include <algorithm>

// The window against the real engine: what the host does reaches the window only through the
// snapshot processBlock publishes, and the window follows it at its next frame or refresh.

using namespace tandrel::uitest;

namespace
{
    /** One block from a host playing in the given meter. */
    void playOneBlockIn (tandrel::testing::EngineHarness& host, int numerator, int denominator)
    {
        host.playHead.position.timeSignature = std::make_pair (numerator, denominator);
        host.process (512);
    }

    /** An editor on the harness's processor that reads the processor's own pattern. */
    std::unique_ptr<ClickTrackEditor> openOn (ClickTrackProcessor& processor, EditorWorld& world)
    {
        auto connections = world.connections();
        connections.readPattern = nullptr;
        return std::make_unique<ClickTrackEditor> (processor, connections);
    }
}

TEST (EditorFollowsHost, aMeterChangeResizesTheExpandedWindowAtTheNextRefresh)
{
    CapturedDiagnosticLines quiet;
    tandrel::testing::EngineHarness host;
    EditorWorld world;
    auto& processor = *host.processor;
    playOneBlockIn (host, 4, 4);
    auto editor = openOn (processor, world);

    editor->setPatternEditorVisible (true);
    EXPECT_EQ (editor->getHeight(), 648);

    struct Step { int numerator; int denominator; int height; };
    const Step steps[] {
        { 6, 8, 788 },
        { 1, 4, 508 },
        { 3, 4, 648 },
        { 7, 8, 560 },    // beyond six beats: compact rows of four beats
        { 12, 8, 656 },
        { 16, 16, 752 },
        { 17, 16, 752 },  // the pattern stops at sixteen beats
        { 5, 4, 788 },
    };

    for (const auto& step : steps)
    {
        playOneBlockIn (host, step.numerator, step.denominator);
        ASSERT_EQ ((int) processor.getEditablePattern().size(), std::min (step.numerator, tandrel::maxPatternBeats));

        editor->refreshHostStateDisplay();
        EXPECT_EQ (editor->getHeight(), step.height) << step.numerator << "/" << step.denominator;
        EXPECT_EQ (editor->getPatternEditor().getHeight(), step.height - 352);
    }

    playOneBlockIn (host, 6, 8);
    editor->refreshHostStateDisplay();
    writeSnapshot (*editor, "editor-expanded-6-beats-from-host");

    // Collapsed, the same change leaves the window alone.
    editor->setPatternEditorVisible (false);
    playOneBlockIn (host, 2, 4);
    editor->refreshHostStateDisplay();
    EXPECT_EQ (editor->getHeight(), 344);

    processor.editorBeingDeleted (editor.get());
}

TEST (EditorFollowsHost, eachFrameHandsTheDoubleTimeSwitchWhatTheLastBlockPlayed)
{
    CapturedDiagnosticLines quiet;
    tandrel::testing::EngineHarness harness;
    tandrel::testing::HostTimeline host (harness, 120.0);
    EditorWorld world;
    auto& processor = *harness.processor;
    auto connections = world.connections();
    connections.readPattern = nullptr;
    connections.readEngineSnapshot = nullptr;    // the processor's own
    auto editor = std::make_unique<ClickTrackEditor> (processor, connections);
    auto& button = editor->getSecondRow().getBottomControls().getDoubleTimeButton();

    while (host.ppq() < 1.0)
        host.play (512);

    // Asked for in bar 1: the audio thread keeps single time until the bar line at quarter note 4.
    processor.getSettings().setDoubleTimeEnabled (true);
    host.play (512);
    editor->showFrame();
    EXPECT_TRUE (button.isShowingPending());
    EXPECT_FALSE (button.isShowingActive());

    while (host.ppq() < 4.5)
        host.play (512);

    // Nothing polls: the switch learns of the bar line at the window's next frame.
    ASSERT_TRUE (processor.readEngineSnapshot().doubleTimeActive);
    EXPECT_TRUE (button.isShowingPending());
    editor->showFrame();
    EXPECT_FALSE (button.isShowingPending());
    EXPECT_TRUE (button.isShowingActive());

    processor.editorBeingDeleted (editor.get());
}

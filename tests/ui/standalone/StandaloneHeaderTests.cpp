#include "ui/standalone/StandaloneTestSupport.h"
#include "ui/UiTestSupport.h"
#include "ui/style/AppStyle.h"
#include "ui/EditorLayout.h"
#include "ui/pattern/PatternEditorLayout.h"
#include "ui/standalone/StandaloneWindow.h"

#include <gtest/gtest.h>

// What the Standalone shows above the editor's rows: the audio output it plays on (or that it plays
// on none), a transport that never pretends to run, the bar and beat shown once, and a window that
// fits a laptop's screen with the pattern editor open.

using namespace tandrel::uitest;
using tandrel::ui::AudioOutputState;

namespace
{
    namespace Palette = AppStyle::Palette;

    AudioOutputState outputOf (AudioOutputState::Kind kind, const char* type = "JACK", const char* name = "system",
                               double rate = 48000.0)
    {
        AudioOutputState state;
        state.kind = kind;
        state.typeName = type;
        state.deviceName = name;
        state.sampleRate = rate;
        return state;
    }

    /** Bar 3, beat 2 of 4/4 heard 10 ms ago. */
    tandrel::BeatPosition playingBar3Beat2 (uint32_t nowMs)
    {
        tandrel::BeatPosition p;
        p.playing = p.hasPosition = true;
        p.ppq = 9.0;
        p.barStartPpq = 8.0;
        p.barIndex = 2;
        p.sample = 480000;
        p.sampleRate = 48000.0;
        p.processedAtMs = nowMs;
        p.numRecentSlots = 1;
        p.recentSlots[0] = { 480000 - 480, 2, 1, 0, true, tandrel::SubdivisionSound::normal };
        return p;
    }
}

//==============================================================================
TEST (AudioOutputLine, namesTheDeviceOrSaysWhatIsWrong)
{
    struct Case { AudioOutputState state; const char* text; };
    const Case cases[] {
        { outputOf (AudioOutputState::Kind::playing), "Audio output: JACK, system, 48 kHz" },
        { outputOf (AudioOutputState::Kind::playing, "ALSA", "default", 44100.0), "Audio output: ALSA, default, 44.1 kHz" },
        { outputOf (AudioOutputState::Kind::stopped), "The audio output JACK, system has stopped: choose a device to hear the click" },
        { outputOf (AudioOutputState::Kind::none, "", "", 0.0), "No audio output device: choose one to hear the click" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.state.describe(), juce::String (c.text));
}

TEST (AudioOutputLine, itsButtonOpensTheAudioSettings)
{
    tandrel::StandaloneTransport transport;
    tandrel::ui::StandaloneHeader header (transport);
    auto opened = 0;
    header.onAudioSettingsRequested = [&] { ++opened; };

    header.getOutputLine().getSettingsButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (opened, 1);
}

//==============================================================================
TEST (StandaloneHeader, theTransportNeverPretendsToRun)
{
    CapturedDiagnosticLines lines;
    EditorWorld world;
    StandaloneEditor standalone (world, nullptr, outputOf (AudioOutputState::Kind::none, "", "", 0.0));
    auto& transport = standalone.transport();
    const auto space = juce::KeyPress (juce::KeyPress::spaceKey);

    // No device: Start stays Start, by the space bar or the button, and the line says why.
    EXPECT_TRUE (standalone->keyPressed (space));
    standalone.strip().getStartStopButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_FALSE (transport.isStartRequested());
    EXPECT_EQ (standalone.strip().getStartStopButton().getButtonText(), "Start");
    EXPECT_EQ (standalone.header->getOutputLine().getText(), "No audio output device: choose one to hear the click");

    // A device opens: it runs.
    standalone.header->showOutput (outputOf (AudioOutputState::Kind::playing));
    EXPECT_TRUE (standalone->keyPressed (space));
    EXPECT_TRUE (transport.isStartRequested());
    EXPECT_EQ (standalone.strip().getStartStopButton().getButtonText(), "Stop");

    // The device stops while playing: the run stops with it, Stop turns back into Start.
    lines.clear();
    standalone.header->showOutput (outputOf (AudioOutputState::Kind::stopped));
    EXPECT_FALSE (transport.isStartRequested());
    EXPECT_EQ (standalone.strip().getStartStopButton().getButtonText(), "Start");
    EXPECT_EQ (lines.startingWith ("Tandrel standalone transport: stopped").size(), 1);

    // And Start stays refused until a device plays again.
    EXPECT_TRUE (standalone->keyPressed (space));
    EXPECT_FALSE (transport.isStartRequested());
}

TEST (StandaloneHeader, theBarAndBeatShowOnce)
{
    CapturedDiagnosticLines quiet;
    EditorWorld world;
    StandaloneEditor standalone (world);
    auto& header = *standalone.header;
    auto& small = standalone->getSecondRow().getBeatDisplay();
    const auto withCount = standalone->getHeight();

    world.beatPosition = playingBar3Beat2 (world.nowMs);
    standalone->showFrame();
    EXPECT_EQ (header.getLargeCount().describe(), "bar 3 beat 2 playing");
    EXPECT_TRUE (header.getLargeCount().isVisible());
    EXPECT_FALSE (small.isVisible());

    // Switched off: the small display beside the pattern switch shows them, the window is lower.
    header.setLargeCountShown (false);
    standalone->showFrame();
    EXPECT_FALSE (header.getLargeCount().isVisible());
    EXPECT_TRUE (small.isVisible());
    EXPECT_EQ (small.describe(), "bar 3 beat 2 playing");
    EXPECT_EQ (standalone->getHeight(), withCount - tandrel::ui::BeatDisplay::largeHeight - 10);

    // Switched on, then the pattern editor opens: the large count steps aside for the grid.
    header.setLargeCountShown (true);
    standalone->showFrame();
    EXPECT_EQ (standalone->getHeight(), withCount);
    standalone->setPatternEditorVisible (true);
    standalone->showFrame();
    EXPECT_FALSE (header.getLargeCount().isVisible());
    EXPECT_TRUE (small.isVisible());
    standalone->setPatternEditorVisible (false);
    standalone->showFrame();
    EXPECT_TRUE (header.getLargeCount().isVisible());
    EXPECT_FALSE (small.isVisible());
    EXPECT_EQ (standalone->getHeight(), withCount);

    // The feedback form covers the header: the small display counts meanwhile.
    standalone->openFeedbackForm();
    standalone->showFrame();
    EXPECT_FALSE (header.isVisible());
    EXPECT_FALSE (standalone->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    standalone->closeFeedbackForm();
    EXPECT_TRUE (header.isVisible());
    EXPECT_EQ (standalone->getHeight(), withCount);
}

//==============================================================================
TEST (StandaloneWindowHeight, isAtMost720PixelsAt100PercentAndNeverPastTheScreen)
{
    struct Case { float scale; int frame; int screen; int expected; };
    const Case cases[] {
        { 1.0f, 28, 1080, 692 },   // a large screen: the 720-pixel window
        { 1.0f, 28, 700, 672 },    // a screen lower than that: the screen
        { 1.5f, 28, 1080, 701 },   // larger: the window grows with its size, up to the screen
        { 2.0f, 28, 768, 370 },
        { 0.0f, 28, 1080, 692 },   // no scale reported: 100 %
    };

    for (const auto& c : cases)
        EXPECT_EQ (tandrel::ui::StandaloneWindow::maximumEditorHeight (c.scale, c.frame, c.screen), c.expected)
            << c.scale << " " << c.screen;
}

TEST (StandaloneWindowHeight, withThePatternEditorOpenEveryBarFitsTheLimit)
{
    CapturedDiagnosticLines quiet;
    EditorWorld world;
    StandaloneEditor standalone (world);
    // A 720-pixel window with the Standalone's 28-pixel frame.
    const auto limit = tandrel::ui::StandaloneWindow::maximumEditorHeight (1.0f, 28, 1080);
    standalone->setHeightLimit ([limit] (float) { return limit; });
    auto* view = standalone->getPatternViewport();
    ASSERT_NE (view, nullptr);

    struct Case { int beats; bool compact; bool scrolls; };
    const Case cases[] {
        { 1, false, false },
        { 2, false, false },
        { 4, true, false },   // two rows of full-size cells would not fit: one row of compact ones
        { 6, true, false },
        { 8, true, false },
        { 12, true, true },
        { 16, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.beats);
        world.beats = c.beats;
        standalone->setPatternEditorVisible (true);
        auto& pattern = standalone->getPatternEditor();

        EXPECT_LE (standalone->getHeight(), limit);
        EXPECT_TRUE (view->isVisible());
        EXPECT_EQ (tandrel::ui::computePatternGrid (pattern.getWidth(), pattern.getHeight(), c.beats).compact, c.compact);
        EXPECT_EQ (pattern.getHeight() > view->getHeight(), c.scrolls);
        // The grid is never cut short: scrolled, it keeps every row.
        EXPECT_GE (pattern.getHeight(), tandrel::ui::compactExpandedEditorHeight (c.beats) - tandrel::ui::emptyPatternEditorHeight);
        // The rows and the footer stand whole below the header, the grid between them.
        EXPECT_EQ (standalone->getStatusFooter().getBottom(), standalone->getHeight() - 20);
        EXPECT_LE (view->getBottom(), standalone->getStatusFooter().getY());
        standalone->setPatternEditorVisible (false);
        EXPECT_FALSE (view->isVisible());
    }

    // Closed again, the window is as high as it was before any of it.
    EXPECT_EQ (standalone->getHeight(), tandrel::ui::collapsedEditorHeight + standalone.header->getHeaderHeight());
}

//==============================================================================
TEST (StandaloneHeader, eachFrameLightsTheCountInWhileTheAudioThreadPlaysIt)
{
    CapturedDiagnosticLines quiet;
    EditorWorld world;
    StandaloneEditor standalone (world);
    auto& strip = standalone.strip();

    standalone.transport().setCountInBars (1);
    strip.refreshFromTransport();
    strip.toggleRunning();

    // The lit count-in fills a box around its label, which ends 6 pixels left of the count-in menu.
    const auto menu = strip.getCountInSelector().getBounds();
    const auto boxEdge = juce::Point<int> (menu.getX() - 6 - 60 - 2, menu.getCentreY());
    const auto lit = [&] { return sameRgb (renderAtOneToOne (strip).getPixelAt (boxEdge.x, boxEdge.y), Palette::selectedFill, 2); };

    standalone->showFrame();
    EXPECT_FALSE (lit());

    world.countingIn = true;
    EXPECT_FALSE (lit()) << "nothing polls: the strip learns of the count-in at the next frame";
    standalone->showFrame();
    EXPECT_TRUE (lit());

    world.countingIn = false;
    standalone->showFrame();
    EXPECT_FALSE (lit());
}

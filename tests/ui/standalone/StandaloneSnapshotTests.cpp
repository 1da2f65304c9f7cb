#include "ui/standalone/StandaloneTestSupport.h"
#include "ui/UiTestSupport.h"
#include "ui/style/AppStyle.h"

#include <gtest/gtest.h>

// The Standalone's window rendered headless with what its window hands the editor above the rows
// (ui-snapshots/editor-standalone-*.png), with a few pixels checked here.

using namespace tandrel::uitest;

namespace
{
    namespace Palette = AppStyle::Palette;

    /** The header at 1x: the output line at (24, 12), the strip at (24, 42) with its practice row at
        (24, 86), the large count at (24, 122), 701 × 112, and the rows from 246 down. */
    constexpr int lineTop = 12;
    constexpr int stripTop = 42;
    constexpr int practiceTop = 86;
    constexpr int countTop = 122;
    constexpr int headerWithCount = 246;
}

TEST (StandaloneSnapshots, withItsTransportStrip)
{
    CapturedDiagnosticLines quiet;
    EditorWorld world;
    world.update.status = tandrel::UpdateStatus::upToDate;
    StandaloneEditor standalone (world);
    standalone.transport().setTempo (87.0);
    standalone.transport().setMeter ({ 6, 8 });
    standalone.transport().setCountInBars (1);
    standalone.strip().refreshFromTransport();

    writeSnapshot (*standalone.editor, "editor-standalone");
    const auto stopped = renderAtOneToOne (*standalone.editor);
    EXPECT_EQ (stopped.getHeight(), 344 + headerWithCount);
    // The output line names the device quietly: no lit band behind it.
    EXPECT_TRUE (sameRgb (stopped.getPixelAt (24 + 4, lineTop + 4), Palette::canvasBackground, 2));
    // The strip's Start button face, at the strip's left, on the control background.
    EXPECT_TRUE (sameRgb (stopped.getPixelAt (24 + 10, stripTop + 20), Palette::controlBackground, 12));
    // The rows below it, as in the plug-in window: the pattern editor switch's warm surface.
    EXPECT_TRUE (sameRgb (stopped.getPixelAt (24 + 100, headerWithCount + 240 + 26 + 4), Palette::warmAccentSurface));

    standalone.strip().toggleRunning();
    writeSnapshot (*standalone.editor, "editor-standalone-running");
    // Running: the Stop button lights up.
    EXPECT_TRUE (sameRgb (renderAtOneToOne (*standalone.editor).getPixelAt (24 + 10, stripTop + 20), Palette::selectedFill, 20));
    standalone.strip().toggleRunning();
}

TEST (StandaloneSnapshots, withoutAnAudioDeviceTheLineSaysSoOnALitBand)
{
    CapturedDiagnosticLines quiet;
    EditorWorld world;
    world.update.status = tandrel::UpdateStatus::upToDate;
    StandaloneEditor standalone (world, nullptr, tandrel::ui::AudioOutputState {});
    standalone.strip().toggleRunning();

    writeSnapshot (*standalone.editor, "editor-standalone-no-audio-output");
    const auto image = renderAtOneToOne (*standalone.editor);
    // The band across the line, left of the settings button, and white text on it.
    EXPECT_TRUE (sameRgb (image.getPixelAt (24 + 4, lineTop + 12), Palette::mutedFill, 2));
    EXPECT_TRUE (sameRgb (image.getPixelAt (24 + 560, lineTop + 12), Palette::mutedFill, 2));
    auto brightest = 0.0f;
    for (int x = 24 + 8; x < 24 + 300; ++x)
        for (int y = lineTop + 4; y < lineTop + 20; ++y)
            brightest = juce::jmax (brightest, image.getPixelAt (x, y).getBrightness());
    EXPECT_GT (brightest, 0.95f);
    // The settings button stands on the band's right, on its own face.
    EXPECT_FALSE (sameRgb (image.getPixelAt (24 + 701 - 20, lineTop + 12), Palette::mutedFill, 20));
    // Start was pressed and refused: the button is not lit as Stop.
    EXPECT_TRUE (sameRgb (image.getPixelAt (24 + 10, stripTop + 20), Palette::controlBackground, 12));
}

TEST (StandaloneSnapshots, theLargeCountStoppedAndPlaying)
{
    CapturedDiagnosticLines quiet;
    EditorWorld world;
    world.update.status = tandrel::UpdateStatus::upToDate;
    StandaloneEditor standalone (world);
    world.beatPosition = bar5Beat1 (world.nowMs, false, 0.0);
    standalone->showFrame();
    writeSnapshot (*standalone.editor, "editor-standalone-large-count-stopped");
    EXPECT_TRUE (sameRgb (renderAtOneToOne (*standalone.editor).getPixelAt (24 + 20, countTop + 60), Palette::controlBackground, 4));

    world.beatPosition = bar5Beat1 (world.nowMs, true, 10.0);
    standalone->showFrame();
    writeSnapshot (*standalone.editor, "editor-standalone-large-count-playing-accent");
    const auto flashed = renderAtOneToOne (*standalone.editor).getPixelAt (24 + 20, countTop + 60);
    EXPECT_GT (flashed.getRed() - flashed.getBlue(), Palette::controlBackground.getRed() - Palette::controlBackground.getBlue() + 40);

    // Counted to the beat after it, past the flash: the large digits are dark ink on the plain face.
    world.beatPosition = bar5Beat1 (world.nowMs, true, 300.0);
    world.beatPosition.recentSlots[0].beatIndex = 1;
    world.beatPosition.recentSlots[0].sound = tandrel::SubdivisionSound::normal;
    standalone->showFrame();
    writeSnapshot (*standalone.editor, "editor-standalone-large-count-playing");
    EXPECT_EQ (standalone.header->getLargeCount().describe(), "bar 5 beat 2 playing");
    // The bar and beat show once: the small display beside the pattern switch is hidden.
    EXPECT_FALSE (standalone->getSecondRow().getBeatDisplay().isVisible());
}

TEST (StandaloneSnapshots, withThePatternEditorOpenInA720PixelWindow)
{
    CapturedDiagnosticLines quiet;
    EditorWorld world;
    world.update.status = tandrel::UpdateStatus::upToDate;
    StandaloneEditor standalone (world);
    standalone->setHeightLimit ([] (float) { return 692; });

    for (const auto beats : { 4, 16 })
    {
        world.beats = beats;
        standalone->setPatternEditorVisible (true);
        writeSnapshot (*standalone.editor, "editor-standalone-pattern-" + juce::String (beats) + "-beats");
        EXPECT_LE (renderAtOneToOne (*standalone.editor).getHeight(), 692) << beats;
        standalone->setPatternEditorVisible (false);
    }
}

TEST (StandaloneSnapshots, theStripWithTheTrainerAndSilentBarsOn)
{
    CapturedDiagnosticLines quiet;
    EditorWorld world;
    world.update.status = tandrel::UpdateStatus::upToDate;
    StandaloneEditor standalone (world);
    auto& transport = standalone.transport();
    transport.setTrainer (true, { 80.0, 100.0, 4.0, 2, tandrel::TrainerEnding::holdTarget });
    transport.setSilentBars (true, { 2, 1 });
    standalone.strip().refreshFromTransport();
    standalone.strip().toggleRunning();

    // Bar 5 heard at 88 BPM, the trainer's third tempo.
    world.beatPosition = bar5Beat1 (world.nowMs, true, 300.0);
    world.standaloneBars = { tandrel::StandaloneBar { 3, 84.0, false }, tandrel::StandaloneBar { 4, 88.0, false } };
    standalone->showFrame();
    writeSnapshot (*standalone.editor, "editor-standalone-practice");
    const auto image = renderAtOneToOne (*standalone.editor);

    // Both switches are lit, at the practice row's left and right.
    auto& row = standalone.strip().getPracticeRow();
    const auto inRow = [&] (juce::Component& c) { return c.getBounds().getCentre() + juce::Point<int> (24, practiceTop); };
    const auto trainer = inRow (row.getTrainerSwitch()), silent = inRow (row.getSilentBarsSwitch());
    EXPECT_TRUE (sameRgb (image.getPixelAt (trainer.x - 30, trainer.y), Palette::selectedFill, 12));
    EXPECT_TRUE (sameRgb (image.getPixelAt (silent.x - 40, silent.y), Palette::selectedFill, 12));
    // The tempo field shows the tempo playing and takes no tempo; the large count shows it too.
    EXPECT_FALSE (standalone.strip().getTempoField().isEnabled());
    EXPECT_DOUBLE_EQ (standalone.strip().getTempoField().getTempo(), 88.0);
    EXPECT_FALSE (standalone.strip().getTapButton().isEnabled());
    EXPECT_EQ (standalone.header->getLargeCount().describe(), "bar 5 beat 1 playing tempo 88.0");
    EXPECT_EQ (image.getHeight(), 344 + headerWithCount);

    // Stopped, it shows the tempo the next start plays: the trainer's start.
    standalone.strip().toggleRunning();
    world.beatPosition = bar5Beat1 (world.nowMs, false, 0.0);
    world.standaloneBars = {};
    standalone->showFrame();
    EXPECT_DOUBLE_EQ (standalone.strip().getTempoField().getTempo(), 80.0);

    // Switched off, the tempo is the user's again.
    row.getTrainerSwitch().press();
    EXPECT_FALSE (transport.isTrainerOn());
    EXPECT_TRUE (standalone.strip().getTempoField().isEnabled());
    EXPECT_DOUBLE_EQ (standalone.strip().getTempoField().getTempo(), 120.0);
}

TEST (StandaloneSnapshots, aSilentBarKeepsItsCountDimmedAndSaysSo)
{
    CapturedDiagnosticLines quiet;
    EditorWorld world;
    world.update.status = tandrel::UpdateStatus::upToDate;
    StandaloneEditor standalone (world);
    standalone.transport().setSilentBars (true, { 2, 1 });
    standalone.strip().refreshFromTransport();
    standalone.strip().toggleRunning();

    // Bar 5 (index 4) heard, its beat 2 a silent slot: the audio thread played it silent.
    world.beatPosition = bar5Beat1 (world.nowMs, true, 300.0);
    world.beatPosition.recentSlots[0].beatIndex = 1;
    world.beatPosition.recentSlots[0].audible = false;
    world.standaloneBars = { tandrel::StandaloneBar { 3, 120.0, false }, tandrel::StandaloneBar { 4, 120.0, true } };
    standalone->showFrame();
    writeSnapshot (*standalone.editor, "editor-standalone-large-count-silent-bar");
    EXPECT_EQ (standalone.header->getLargeCount().describe(), "bar 5 beat 2 playing silent");
    EXPECT_TRUE (standalone.header->getLargeCount().isSilentBar());
    const auto silent = renderAtOneToOne (*standalone.editor);

    // The next bar is played: the same count in dark ink again.
    world.standaloneBars = { tandrel::StandaloneBar { 4, 120.0, true }, tandrel::StandaloneBar { 5, 120.0, false } };
    world.beatPosition.barIndex = 5;
    world.beatPosition.recentSlots[0].barIndex = 5;
    world.beatPosition.recentSlots[0].audible = true;
    standalone->showFrame();
    EXPECT_EQ (standalone.header->getLargeCount().describe(), "bar 6 beat 2 playing");
    const auto played = renderAtOneToOne (*standalone.editor);

    // The darkest ink in the count's middle: muted in the silent bar, the primary text colour after it.
    const auto darkest = [] (const juce::Image& image)
    {
        auto value = 1.0f;
        for (int x = 24 + 250; x < 24 + 450; ++x)
            for (int y = countTop + 30; y < countTop + 100; ++y)
                value = juce::jmin (value, image.getPixelAt (x, y).getBrightness());
        return value;
    };
    EXPECT_GT (darkest (silent), darkest (played) + 0.1f);

    // With the pattern editor open the small display shows the silent bar the same way.
    world.standaloneBars = { tandrel::StandaloneBar { 5, 120.0, false }, tandrel::StandaloneBar { 6, 120.0, true } };
    world.beatPosition.barIndex = 6;
    world.beatPosition.recentSlots[0].barIndex = 6;
    standalone->setPatternEditorVisible (true);
    standalone->showFrame();
    EXPECT_TRUE (standalone->getSecondRow().getBeatDisplay().isVisible());
    EXPECT_EQ (standalone->getSecondRow().getBeatDisplay().describe(), "bar 7 beat 2 playing silent");
    standalone->setPatternEditorVisible (false);
}

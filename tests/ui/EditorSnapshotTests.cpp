#include "ui/EditorTestSupport.h"
#include "ui/UiTestSupport.h"
#include "ui/style/AppStyle.h"
#include "ui/EditorLayout.h"

#include <gtest/gtest.h>

#include <iostream>

// The whole window rendered headless in each of its states, for a person to look at
// (ui-snapshots/editor-*.png), with a few pixels checked here.

using namespace tandrel::uitest;

namespace
{
    namespace Palette = AppStyle::Palette;
}

TEST (EditorSnapshots, collapsedAndExpandedFromOneToSixteenBeats)
{
    CapturedDiagnosticLines quiet;
    EditorWorld world;
    world.update.status = tandrel::UpdateStatus::upToDate;
    OpenEditor editor (world);

    writeSnapshot (*editor, "editor-collapsed");
    const auto collapsed = renderAtOneToOne (*editor);
    EXPECT_EQ (collapsed.getHeight(), 344);
    EXPECT_TRUE (sameRgb (collapsed.getPixelAt (5, 5), Palette::canvasBackground));
    // The pattern editor switch: warm surface at the second row's lower left.
    EXPECT_TRUE (sameRgb (collapsed.getPixelAt (24 + 100, 240 + 26 + 4), Palette::warmAccentSurface));

    for (const auto beats : { 1, 4, 6, 7, 12, 16 })
    {
        world.beats = beats;
        editor->setPatternEditorVisible (true);
        const auto name = "editor-expanded-" + juce::String (beats) + (beats == 1 ? "-beat" : "-beats");
        writeSnapshot (*editor, name);
        const auto image = renderAtOneToOne (*editor);
        EXPECT_EQ (image.getHeight(), tandrel::ui::targetEditorHeight (false, true, beats)) << beats;
        std::cout << name << " at 1x: " << image.getWidth() << " x " << image.getHeight() << std::endl;
        editor->setPatternEditorVisible (false);
    }
}

TEST (EditorSnapshots, feelModeFeedbackFormAndUpdateAvailable)
{
    CapturedDiagnosticLines quiet;
    EditorWorld world;
    world.update.status = tandrel::UpdateStatus::checking;
    OpenEditor editor (world);

    // A release on the left half of the FEEL / SOUNDS switch, then on its right half.
    auto& selector = editor->getFirstRow().getSelectorPanel();
    auto& modeToggle = selector.getModeToggle();
    modeToggle.mouseUp (mouseAt (modeToggle, { 20.0f, 15.0f }));
    ASSERT_EQ (selector.getMode(), tandrel::ui::SoundSelectorPanel::Mode::feel);
    writeSnapshot (*editor, "editor-feel-mode");
    EXPECT_TRUE (selector.getFeelPanel().isVisible());
    modeToggle.mouseUp (mouseAt (modeToggle, { (float) modeToggle.getWidth() - 20.0f, 15.0f }));

    editor->openFeedbackForm();
    auto& form = editor->getFeedbackPanel();
    form.getEmailEditor().setText ("me@localhost", false);
    form.getMessageEditor().setText ("The ghost clicks could be a little louder by default.", false);
    form.submit();
    writeSnapshot (*editor, "editor-feedback-form");
    const auto formImage = renderAtOneToOne (*editor);
    EXPECT_EQ (formImage.getHeight(), 500);
    EXPECT_TRUE (sameRgb (formImage.getPixelAt (5, 5), Palette::canvasBackground));
    // The Send button's face, inside its 150 × 34 rectangle at (509, 442).
    EXPECT_TRUE (sameRgb (formImage.getPixelAt (509 + 20, 442 + 17), Palette::selectedFill, 20));
    editor->closeFeedbackForm();

    world.update.updateAvailable = true;
    world.update.status = tandrel::UpdateStatus::updateFound;
    world.update.updateNotes = "Update available: 1.1.0";
    editor->refreshHostStateDisplay();
    writeSnapshot (*editor, "editor-update-available");
    const auto updateImage = renderAtOneToOne (*editor);
    // The Update button sits at 533..609 inside the footer at (24, 302).
    EXPECT_FALSE (sameRgb (updateImage.getPixelAt (24 + 533 + 38, 302 + 11), Palette::canvasBackground, 2));
}

TEST (EditorSnapshots, theBeatDisplayStoppedAndPlaying)
{
    CapturedDiagnosticLines quiet;
    EditorWorld world;
    world.update.status = tandrel::UpdateStatus::upToDate;

    // The compact display beside the pattern editor switch: the second row's (24, 240), 200 to the right.
    {
        OpenEditor editor (world);
        world.beatPosition = bar5Beat1 (world.nowMs, false, 0.0);
        editor->showFrame();
        writeSnapshot (*editor, "editor-beat-display-stopped");
        EXPECT_TRUE (sameRgb (renderAtOneToOne (*editor).getPixelAt (24 + 200 + 6, 240 + 28), Palette::controlBackground, 4));

        world.beatPosition = bar5Beat1 (world.nowMs, true, 10.0);
        editor->showFrame();
        writeSnapshot (*editor, "editor-beat-display-playing-accent");
        EXPECT_EQ (editor->getSecondRow().getBeatDisplay().describe(), "bar 5 beat 1 playing");
        // The accent's flash warms the display's face.
        const auto flashed = renderAtOneToOne (*editor).getPixelAt (24 + 200 + 6, 240 + 28);
        EXPECT_GT (flashed.getRed() - flashed.getBlue(), Palette::controlBackground.getRed() - Palette::controlBackground.getBlue() + 40);
    }
}

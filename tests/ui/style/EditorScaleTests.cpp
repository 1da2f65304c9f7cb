/*
 * Tests the user window size. A percentage chosen in the footer or through setUserScalePercent
 * becomes the editor's transform, multiplied by the host's scale factor, while the editor's own
 * layout size stays unchanged. The percentage is written to the EditorWorld's user settings file,
 * and a later editor starts from it. Stored or requested values are brought to the nearest offered
 * size. One test renders the widest pattern at each offered size and checks that the last beat's
 * slot grows whole with it.
 */
#include "ui/EditorTestSupport.h"
#include "ui/style/AppStyle.h"
#include "ui/style/EditorScale.h"
#include "ui/UiTestSupport.h"
#include "ui/EditorUserSettings.h"

#include <gtest/gtest.h>

// The window sizes from 75 to 200 %, chosen in the footer and remembered for the user.

using namespace tandrel::uitest;

namespace
{
    float scaleOf (juce::Component& component)
    {
        // mat00 is the transform's x scale; for a pure scaling it is the factor itself.
        return component.getTransform().mat00;
    }
}

TEST (EditorScale, aSizeChosenInTheFooterScalesTheWindowAndIsRememberedForTheNextOne)
{
    EditorWorld world;

    {
        OpenEditor editor (world);
        EXPECT_FLOAT_EQ (scaleOf (*editor), 1.0f);
        EXPECT_EQ (editor->getStatusFooter().getScaleSelector().getSelectedId(), 100);

        editor->getStatusFooter().getScaleSelector().setSelectedId (150, juce::sendNotificationSync);

        EXPECT_EQ (editor->getUserScalePercent(), 150);
        EXPECT_FLOAT_EQ (scaleOf (*editor), 1.5f);
        // The host sizes its window from the editor's bounds as its parent sees them.
        EXPECT_EQ (editor->getBoundsInParent().getWidth(), juce::roundToInt (749 * 1.5));
        EXPECT_EQ (editor->getBoundsInParent().getHeight(), 344 * 3 / 2);
        // Its own layout is untouched.
        EXPECT_EQ (editor->getWidth(), 749);
    }

    // The first editor is gone, and the file it left is what the reopened editor reads 150 from.
    ASSERT_TRUE (world.userSettingsFile.existsAsFile());

    OpenEditor reopened (world);
    EXPECT_EQ (reopened->getUserScalePercent(), 150);
    EXPECT_FLOAT_EQ (scaleOf (*reopened), 1.5f);
    EXPECT_EQ (reopened->getStatusFooter().getScaleSelector().getSelectedId(), 150);
}

TEST (EditorScale, theHostsDisplayScaleMultipliesTheUsersSize)
{
    EditorWorld world;
    OpenEditor editor (world);

    editor->setUserScalePercent (200);
    editor->setScaleFactor (1.25f);
    // 200 % times a host factor of 1.25 gives 2.5. Then 75 % gives 0.75 times 1.25, which is
    // 0.9375, so the host factor is kept when the user's size changes.
    EXPECT_FLOAT_EQ (scaleOf (*editor), 2.5f);

    editor->setUserScalePercent (75);
    EXPECT_FLOAT_EQ (scaleOf (*editor), 0.9375f);
}

TEST (EditorScale, sixteenBeatsScaleWholeAtEverySizeAndFitALaptopScreenAt1x)
{
    CapturedDiagnosticLines quiet;
    EditorWorld world;
    world.beats = 16;
    OpenEditor editor (world);
    editor->setPatternEditorVisible (true);
    // The scaled heights checked below are derived from this height at 1x.
    ASSERT_EQ (editor->getHeight(), 752);

    // The sixteenth beat's slots, where the pattern editor draws them in the window at 1x.
    const auto& patternEditor = editor->getPatternEditor();
    const auto pattern = patternOf (16);
    const auto grid = tandrel::ui::computePatternGrid (patternEditor.getWidth(), patternEditor.getHeight(), 16);
    const auto lastBeat = tandrel::ui::computeBeatCellGeometry (grid, 15, (int) pattern[15].size());
    // The slot's rectangle is in pattern-editor coordinates; adding the pattern editor's position
    // moves it into window coordinates.
    const auto slot = lastBeat.slots[0] + patternEditor.getPosition().toFloat();

    // The slot's green fill in a picture drawn at a size: whether its centre is green, and how
    // many pixels across its middle are.
    const auto greenIn = [&slot] (const juce::Image& image, float scale)
    {
        const auto centre = (slot.getCentre() * scale).roundToInt();
        auto across = 0;

        // Scans the centre row from two pixels before the scaled slot to two past it, counting
        // pixels that sameRgb finds within 10 of the green.
        for (int x = juce::roundToInt (slot.getX() * scale) - 2; x <= juce::roundToInt (slot.getRight() * scale) + 2; ++x)
            across += sameRgb (image.getPixelAt (x, centre.y), AppStyle::Palette::soundAccentGreen, 10) ? 1 : 0;

        return std::make_pair (sameRgb (image.getPixelAt (centre.x, centre.y), AppStyle::Palette::soundAccentGreen, 10), across);
    };

    const auto atNaturalSize = greenIn (renderAtOneToOne (*editor), 1.0f);
    ASSERT_TRUE (atNaturalSize.first);
    // More than 14 green pixels at 1x gives the scaled counts something to grow from.
    ASSERT_GT (atNaturalSize.second, 14);

    for (const auto percent : tandrel::ui::editorScalePercents)
    {
        SCOPED_TRACE (percent);
        editor->setUserScalePercent (percent);
        const auto scale = (float) percent / 100.0f;
        EXPECT_EQ (editor->getBoundsInParent().getHeight(), juce::roundToInt (752 * scale));

        // The last beat's slot is drawn whole at every size: its fill grows with the size.
        const auto green = greenIn (writeSnapshotAtScale (*editor, "editor-expanded-16-beats-" + juce::String (percent) + "pc", scale), scale);
        EXPECT_TRUE (green.first);
        // The green run must scale within 2 pixels; for example, 20 pixels at 1x should be 28 to
        // 32 at 150 %.
        EXPECT_NEAR ((float) green.second, (float) atNaturalSize.second * scale, 2.0f);
    }
}

TEST (EditorScale, storedAndRequestedSizesComeToTheNearestOfferedOne)
{
    struct Case { const char* stored; int percent; };
    // 130 is nearer 125 than 150. 10 and minus 3 go to the smallest size, 75, and 5000 to the
    // largest, 200. Text that is not a number, empty text, nan, and 1e400, which is beyond a
    // double's range, all give 100.
    const Case table[] {
        { "150", 150 }, { "130", 125 }, { "10", 75 }, { "5000", 200 }, { "-3", 75 },
        { "abc", 100 }, { "", 100 }, { "nan", 100 }, { "1e400", 100 },
    };

    const auto file = freshUserSettingsFile();

    for (const auto& c : table)
    {
        SCOPED_TRACE (c.stored);
        file.replaceWithText (juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                            "  <VALUE name=\"editorScalePercent\" val=\"") + c.stored + "\"/>\n</PROPERTIES>\n");
        EditorUserSettings settings (file);
        EXPECT_EQ (settings.getScalePercent(), c.percent);
    }

    file.deleteFile();
    EXPECT_EQ (tandrel::ui::nearestEditorScalePercent (112.4), 100);
    // Halfway between 100 and 125 is 112.5, so 112.4 goes down to 100 and 113 goes up to 125.
    EXPECT_EQ (tandrel::ui::nearestEditorScalePercent (113.0), 125);
}

TEST (EditorScale, aMissingSettingsFolderOpensAtNaturalSizeAndIsMadeWhenASizeIsRemembered)
{
    EditorWorld world;
    world.userSettingsFile = world.userSettingsFile.getSiblingFile ("not-a-folder-yet").getChildFile ("Editor.settings");
    // Removing the folder makes the editor open with no settings folder at all.
    world.userSettingsFile.getParentDirectory().deleteRecursively();

    OpenEditor editor (world);
    EXPECT_EQ (editor->getUserScalePercent(), 100);

    // The folder is made when the first size is remembered.
    editor->setUserScalePercent (125);
    EXPECT_TRUE (world.userSettingsFile.existsAsFile());
    // Removes the folder made above, so nothing is left for later tests.
    world.userSettingsFile.getParentDirectory().deleteRecursively();
}

TEST (EditorScale, theDefaultSettingsFileIsInThePlatformsSettingsFolder)
{
    const auto file = EditorUserSettings::defaultFile();
    EXPECT_TRUE (file.isAChildOf (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)));
    EXPECT_EQ (file.getParentDirectory().getFileName(), "Tandrel");
}

#include "ui/AppStyle.h"
#include "ui/PatternEditorLayout.h"
#include "ui/EditorLookAndFeel.h"
#include "ui/PatternEditor.h"
#include "ui/PatternEditorToggle.h"
#include "ui/PatternToggleAndControlsRow.h"
#include "ui/SelectorModeToggle.h"
#include "ui/SoundSelectorPanel.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

// The pattern editor, the second row and the sound selector rendered headless: the pictures
// land in ui-snapshots/ for a person to look at, and the pixels that carry meaning are checked.

using namespace tandrel::uitest;
using tandrel::SubdivisionSound;

namespace
{
    namespace Palette = AppStyle::Palette;

    constexpr auto off = SubdivisionSound::off;
    constexpr auto green = SubdivisionSound::green;
    constexpr auto orange = SubdivisionSound::orange;
    constexpr auto blue = SubdivisionSound::blue;

    /** The editor gives the pattern editor 16 + 140 pixels per row of two beats. */
    int patternEditorHeight (int beats)
    {
        return 16 + 140 * ((beats + (beats > 1 ? 1 : 0)) / (beats > 1 ? 2 : 1));
    }

    /** Radius of the filled circle around a slot's centre: how far its fill colour reaches along the row. */
    int filledRadius (const juce::Image& image, juce::Rectangle<float> square, juce::Colour fill)
    {
        const auto cx = juce::roundToInt (square.getCentreX());
        const auto cy = juce::roundToInt (square.getCentreY());
        int radius = 0;

        while (radius < 22 && sameRgb (image.getPixelAt (cx + radius + 1, cy), fill, 10))
            ++radius;

        return radius;
    }

    struct PatternPicture
    {
        ClickTrackProcessor processor;
        tandrel::ui::PatternEditor editor { processor };
        tandrel::BeatPattern pattern;

        explicit PatternPicture (tandrel::BeatPattern p) : pattern (std::move (p))
        {
            editor.readPattern = [this] { return pattern; };

            for (size_t role = 0; role < ClickTrackProcessor::numRoles; ++role)
                processor.getSettings().getVolumeParameter (role)->setValueNotifyingHost (1.0f);

            editor.setSize (701, patternEditorHeight ((int) pattern.size()));
        }

        tandrel::ui::BeatCellGeometry cell (int beat) const
        {
            return tandrel::ui::computeBeatCellGeometry (
                tandrel::ui::computePatternGrid (editor.getWidth(), editor.getHeight(), (int) pattern.size()),
                beat, (int) pattern[(size_t) beat].size());
        }
    };
}

//==============================================================================
TEST (PatternSnapshots, oneBeatFillsTheWidthWithItsPlayingSlotLitAndASilentGhost)
{
    PatternPicture picture ({ { orange, blue, green, off } });
    picture.editor.setPlayingSlot (tandrel::ui::PlayingSlot { 0, 2 });
    picture.processor.getSettings().getVolumeParameter (2)->setValueNotifyingHost (0.0f);

    writeSnapshot (picture.editor, "pattern-editor-1-beat-playing-silent-ghost");
    const auto image = renderAtOneToOne (picture.editor);

    // No dividers: the middle of the single cell is background.
    EXPECT_TRUE (sameRgb (image.getPixelAt (350, 30), Palette::canvasBackground));

    // The playing circle is 5 % larger (42 pixels) than its neighbour at the same volume (40),
    // with a white ring outside where the neighbour has none; the off slot is an outlined
    // control-background circle.
    const auto cell = picture.cell (0);
    const auto playing = cell.slots[2];
    const auto still = cell.slots[0];
    EXPECT_NEAR (filledRadius (image, playing, Palette::soundAccentGreen), 18, 1);
    EXPECT_EQ (filledRadius (image, playing, Palette::soundAccentGreen),
               filledRadius (image, still, Palette::soundAccentOrange) + 1);

    const auto justOutside = [&image] (juce::Rectangle<float> square)
    {
        return image.getPixelAt (juce::roundToInt (square.getX()) - 3, juce::roundToInt (square.getCentreY()));
    };

    EXPECT_GT (justOutside (playing).getBrightness(), justOutside (still).getBrightness() + 0.02f);
    EXPECT_TRUE (sameRgb (justOutside (still), Palette::canvasBackground));

    // The ghost role at 0 %: a grey circle of half size (20 pixels).
    EXPECT_NEAR (filledRadius (image, cell.slots[1], Palette::mutedControl), 7, 1);
    EXPECT_EQ (filledRadius (image, still, Palette::soundAccentOrange) - filledRadius (image, cell.slots[1], Palette::mutedControl), 10);
    EXPECT_TRUE (sameRgb (image.getPixelAt (juce::roundToInt (cell.slots[3].getCentreX()),
                                            juce::roundToInt (cell.slots[3].getCentreY())), Palette::controlBackground));
}

TEST (PatternSnapshots, fourBeatsWithAMutedGhostAndACopiedBeat)
{
    PatternPicture picture ({ { orange, blue }, { green, blue, blue }, { green, off, green, blue }, { blue } });
    picture.processor.getSettings().getMuteParameter (2)->setValueNotifyingHost (1.0f);
    picture.processor.getSettings().getVolumeParameter (2)->setValueNotifyingHost (0.3f);
    picture.editor.setPlayingSlot (tandrel::ui::PlayingSlot { 1, 1 });

    // Copy beat 2: its copy button lights, the other beats' paste buttons wake up.
    const auto copy = picture.cell (1).buttons[1].getCentre();
    picture.editor.mouseUp (mouseAt (picture.editor, copy));

    writeSnapshot (picture.editor, "pattern-editor-4-beats-muted-ghost-copied");
    const auto image = renderAtOneToOne (picture.editor);

    // Dividers between the columns and between the rows.
    EXPECT_FALSE (sameRgb (image.getPixelAt (350, 100), Palette::canvasBackground, 1));
    EXPECT_FALSE (sameRgb (image.getPixelAt (200, 148), Palette::canvasBackground, 1));

    // The muted ghost role at 30 %: grey circles of 26 pixels.
    const auto ghostSlot = picture.cell (3).slots[0];
    EXPECT_NEAR (filledRadius (image, ghostSlot, Palette::mutedControl), 11, 1);
    EXPECT_TRUE (sameRgb (image.getPixelAt (juce::roundToInt (ghostSlot.getCentreX()) + 16,
                                            juce::roundToInt (ghostSlot.getCentreY())), Palette::canvasBackground));
    EXPECT_TRUE (sameRgb (image.getPixelAt (juce::roundToInt (picture.cell (0).slots[0].getCentreX()),
                                            juce::roundToInt (picture.cell (0).slots[0].getCentreY())),
                          Palette::soundAccentOrange));

    const auto faceOf = [&image] (juce::Rectangle<float> button)
    {
        return image.getPixelAt (juce::roundToInt (button.getX()) + 4, juce::roundToInt (button.getCentreY()));
    };

    EXPECT_TRUE (sameRgb (faceOf (picture.cell (1).buttons[1]), Palette::selectedFill));
    EXPECT_TRUE (sameRgb (faceOf (picture.cell (0).buttons[1]), Palette::controlBackground));

    // Beat 2 differs from its reset pattern, beat 1 does not: their reset icons differ in ink.
    const auto inkOf = [&image] (juce::Rectangle<float> button)
    {
        float darkest = 1.0f;
        for (int y = 0; y < 29; ++y)
            for (int x = 0; x < 29; ++x)
                darkest = std::min (darkest, image.getPixelAt (juce::roundToInt (button.getX()) + x,
                                                               juce::roundToInt (button.getY()) + y).getBrightness());
        return darkest;
    };

    EXPECT_LT (inkOf (picture.cell (1).buttons[0]), inkOf (picture.cell (0).buttons[0]) - 0.1f);
    // The paste of the copied beat is dimmed, another beat's paste is not.
    EXPECT_LT (inkOf (picture.cell (2).buttons[2]), inkOf (picture.cell (1).buttons[2]) - 0.1f);
}

TEST (PatternSnapshots, sixBeatsWithASilentMaster)
{
    PatternPicture picture ({ { orange, blue }, { green }, { green, blue, green }, { blue, blue }, { green, off },
                              { orange, green, blue, off } });
    picture.editor.setPlayingSlot (tandrel::ui::PlayingSlot { 5, 0 });
    writeSnapshot (picture.editor, "pattern-editor-6-beats-playing");

    const auto lit = renderAtOneToOne (picture.editor);
    EXPECT_NEAR (filledRadius (lit, picture.cell (5).slots[0], Palette::soundAccentOrange), 18, 1);

    picture.processor.getSettings().getMasterGainParameter()->setValueNotifyingHost (0.0f);
    writeSnapshot (picture.editor, "pattern-editor-6-beats-silent-master");
    const auto silent = renderAtOneToOne (picture.editor);

    // Every sounding circle greys out; off slots keep their face.
    for (int beat = 0; beat < 6; ++beat)
    {
        const auto cell = picture.cell (beat);
        for (size_t slot = 0; slot < picture.pattern[(size_t) beat].size(); ++slot)
        {
            const auto sound = picture.pattern[(size_t) beat][slot];
            const auto centre = silent.getPixelAt (juce::roundToInt (cell.slots[slot].getCentreX()),
                                                   juce::roundToInt (cell.slots[slot].getCentreY()));
            EXPECT_TRUE (sameRgb (centre, sound == off ? Palette::controlBackground : Palette::mutedControl))
                << beat << "/" << slot;
        }
    }
}

TEST (PatternSnapshots, theSecondRowWithItsToggleBothWays)
{
    ClickTrackProcessor processor;
    tandrel::ui::PatternToggleAndControlsRow row (processor, false);
    row.setSize (701, 56);
    writeSnapshot (row, "second-row-collapsed");

    auto& toggle = row.getToggle();
    const auto collapsed = renderAtOneToOne (toggle);
    toggle.mouseUp (mouseAt (toggle, { 20.0f, 15.0f }));
    writeSnapshot (row, "second-row-expanded");
    const auto expanded = renderAtOneToOne (toggle);

    // The chevron is centred at (178, 15): its point is at y 13 while collapsed (pointing up)
    // and at y 17 while expanded (pointing down).
    const auto ink = [] (const juce::Image& image, int y)
    {
        return std::min ({ image.getPixelAt (177, y).getBrightness(), image.getPixelAt (178, y).getBrightness(),
                           image.getPixelAt (179, y).getBrightness() });
    };

    EXPECT_LT (ink (collapsed, 13), ink (expanded, 13) - 0.1f);
    EXPECT_LT (ink (expanded, 17), ink (collapsed, 17) - 0.1f);
    EXPECT_TRUE (sameRgb (collapsed.getPixelAt (100, 2), Palette::warmAccentSurface));
}

TEST (SelectorSnapshots, theSelectorInBothModes)
{
    tandrel::ui::EditorLookAndFeel lookAndFeel;
    lookAndFeel.setDefaultSansSerifTypeface (AppStyle::typeface());

    ClickTrackProcessor processor;
    tandrel::ui::SoundSelectorPanel panel (processor, lookAndFeel);
    panel.setSize (293, 210);

    auto sample = std::make_shared<ClickTrackProcessor::LoadedSample>();
    sample->buffer.setSize (1, 16);
    sample->fileName = "Kick 03.wav";
    sample->displayName = "CUSTOM - KICK 03";
    processor.setCustomSample (ClickTrackProcessor::SoundRole::normal, sample);
    processor.getSettings().setUseCustomSample (1, true);
    processor.getSettings().setPitchSemitones (2, -5.0f);
    panel.refreshAllSampleSelectors();

    writeSnapshot (panel, "selector-sounds");
    const auto sounds = renderAtOneToOne (panel);

    auto& toggle = panel.getModeToggle();
    toggle.mouseUp (mouseAt (toggle, { 40.0f, 15.0f }));
    processor.getSettings().setSwingAmount (20);
    writeSnapshot (panel, "selector-feel");
    const auto feel = renderAtOneToOne (panel);

    // The selected half of the switch is lit: SOUNDS on the right, then FEEL on the left.
    EXPECT_TRUE (sameRgb (sounds.getPixelAt (17 + 200, 4), Palette::selectedFill));
    EXPECT_TRUE (sameRgb (sounds.getPixelAt (17 + 40, 4), Palette::controlBackground));
    EXPECT_TRUE (sameRgb (feel.getPixelAt (17 + 40, 4), Palette::selectedFill));
    EXPECT_TRUE (sameRgb (feel.getPixelAt (17 + 200, 4), Palette::controlBackground));

    // A sample menu's outline wears its role's colour (accent box: orange) in sounds mode only.
    EXPECT_TRUE (sameRgb (sounds.getPixelAt (17 + 100, 57 + 1), Palette::soundAccentOrange, 40));
    EXPECT_FALSE (sameRgb (feel.getPixelAt (17 + 100, 57 + 1), Palette::soundAccentOrange, 40));
}

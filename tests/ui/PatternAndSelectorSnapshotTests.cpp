#include "ui/style/AppStyle.h"
#include "ui/EditorLayout.h"
#include "ui/pattern/PatternEditorLayout.h"
#include "ui/style/EditorLookAndFeel.h"
#include "ui/pattern/PatternEditor.h"
#include "ui/pattern/PatternEditorToggle.h"
#include "ui/PatternToggleAndControlsRow.h"
#include "ui/sounds/SelectorModeToggle.h"
#include "ui/sounds/SoundSelectorPanel.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

// The pattern editor, the second row and the sound selector rendered headless: the pictures
// land in ui-snapshots/ for a person to look at, and the pixels that carry meaning are checked.

using namespace tandrel::uitest;
using tandrel::SubdivisionSound;

namespace
{
    namespace Palette = AppStyle::Palette;

    constexpr auto off = SubdivisionSound::off;
    constexpr auto normal = SubdivisionSound::normal;
    constexpr auto accent = SubdivisionSound::accent;
    constexpr auto ghost = SubdivisionSound::ghost;

    /** The height the editor gives the pattern editor: what the window adds to it beyond an empty one. */
    int patternEditorHeight (int beats)
    {
        return tandrel::ui::requiredEditorHeight (true, beats) - tandrel::ui::emptyPatternEditorHeight;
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

    juce::Colour colourOf (SubdivisionSound sound)
    {
        switch (sound)
        {
            case SubdivisionSound::accent: return Palette::soundAccentOrange;
            case SubdivisionSound::normal: return Palette::soundAccentGreen;
            case SubdivisionSound::ghost:  return Palette::soundAccentBlue;
            case SubdivisionSound::off:    break;
        }

        return Palette::controlBackground;
    }

    /** The darkest pixel in an area: text or an icon's ink shows as a dark one. */
    float darkestIn (const juce::Image& image, juce::Rectangle<float> area)
    {
        float darkest = 1.0f;
        const auto box = area.toNearestInt().getIntersection (image.getBounds());

        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = box.getX(); x < box.getRight(); ++x)
                darkest = std::min (darkest, image.getPixelAt (x, y).getBrightness());

        return darkest;
    }

    /** A bar of some beats with every sound and one to four slots, no two neighbours alike. */
    tandrel::BeatPattern longBar (int beats)
    {
        const std::vector<SubdivisionSound> shapes[] { { accent, ghost }, { normal, off, ghost }, { normal },
                                                       { normal, ghost, off, ghost }, { ghost, normal } };
        tandrel::BeatPattern pattern;

        for (int beat = 0; beat < beats; ++beat)
            pattern.push_back (shapes[beat % 5]);

        return pattern;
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
    PatternPicture picture ({ { accent, ghost, normal, off } });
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
    PatternPicture picture ({ { accent, ghost }, { normal, ghost, ghost }, { normal, off, normal, ghost }, { ghost } });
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
    PatternPicture picture ({ { accent, ghost }, { normal }, { normal, ghost, normal }, { ghost, ghost }, { normal, off },
                              { accent, normal, ghost, off } });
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

TEST (PatternSnapshots, longBarsInCompactCellsWithTheirLastSlotLit)
{
    struct Case { int beats; int height; };
    const Case table[] { { 7, 208 }, { 12, 304 }, { 16, 400 } };

    for (const auto& c : table)
    {
        SCOPED_TRACE (c.beats);
        PatternPicture picture (longBar (c.beats));
        const auto last = c.beats - 1;
        const auto lastSlot = (int) picture.pattern[(size_t) last].size() - 1;
        picture.editor.setPlayingSlot (tandrel::ui::PlayingSlot { last, lastSlot });

        writeSnapshot (picture.editor, "pattern-editor-" + juce::String (c.beats) + "-beats-playing");
        const auto image = renderAtOneToOne (picture.editor);
        EXPECT_EQ (image.getWidth(), 701);
        EXPECT_EQ (image.getHeight(), c.height);

        for (int beat = 0; beat < c.beats; ++beat)
        {
            const auto cell = picture.cell (beat);

            // Every slot of every beat shows its sound at its centre, every beat its number, and
            // the header's five buttons their icons.
            for (size_t slot = 0; slot < picture.pattern[(size_t) beat].size(); ++slot)
                EXPECT_TRUE (sameRgb (image.getPixelAt (juce::roundToInt (cell.slots[slot].getCentreX()),
                                                        juce::roundToInt (cell.slots[slot].getCentreY())),
                                      colourOf (picture.pattern[(size_t) beat][slot])))
                    << beat << "/" << slot;

            EXPECT_LT (darkestIn (image, cell.title), 0.6f) << beat;

            for (const auto& button : { cell.minus, cell.plus, cell.buttons[1] })
                EXPECT_LT (darkestIn (image, button.reduced (6.0f)), 0.6f) << beat;
        }

        // Dividers between the four columns.
        const auto grid = tandrel::ui::computePatternGrid (701, c.height, c.beats);
        for (int k = 1; k < 4; ++k)
            EXPECT_FALSE (sameRgb (image.getPixelAt (24 + k * grid.columnWidth, 40), Palette::canvasBackground, 1)) << k;

        // The lit slot of the last beat is 5 % larger than its neighbour of the same volume
        // (a 28-pixel circle grows to 29.4), with a white ring outside it.
        const auto cell = picture.cell (last);
        const auto lit = cell.slots[(size_t) lastSlot];
        const auto litColour = colourOf (picture.pattern[(size_t) last][(size_t) lastSlot]);
        EXPECT_NEAR (filledRadius (image, lit, litColour), 12, 1);
        EXPECT_GT (image.getPixelAt (juce::roundToInt (lit.getX()) - 1, juce::roundToInt (lit.getCentreY())).getBrightness(),
                   Palette::canvasBackground.getBrightness() + 0.02f);
        EXPECT_TRUE (sameRgb (image.getPixelAt (juce::roundToInt (cell.slots[0].getX()) - 3,
                                                juce::roundToInt (cell.slots[0].getCentreY())), Palette::canvasBackground));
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

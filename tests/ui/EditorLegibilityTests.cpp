/*
 * Checks at 1x that the editor's text can be read and that its hidden gestures can be found. The
 * tooltip and feel-panel tests work from look-and-feel layouts and panel geometry, then render the
 * summary and count its inked pixels. The broad checks paint the whole plug-in editor, and the
 * standalone window, through TextMeasuringRenderer. That software renderer measures each
 * solid-colour glyph before drawing it: its capital height comes from the font's "H" outline times
 * the device's vertical scale. Its contrast is the WCAG ratio of the glyph's composited colour
 * against the commonest colour beneath it.
 */
#include "ui/EditorTestSupport.h"
#include "ui/standalone/StandaloneTestSupport.h"
#include "ui/style/AppStyle.h"
#include "ui/controls/FeelPanelLayout.h"
#include "ui/style/EditorLookAndFeel.h"
#include "ui/controls/FeelPanel.h"
#include "ui/UiTestSupport.h"

#include "ui/controls/EditorValues.h"
#include "ui/controls/VolumePanel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <map>

// What a user at an ordinary 1x screen can read: the tooltips' font, the feel panel's summary,
// the size and contrast of every text.

using namespace tandrel::uitest;

TEST (EditorLegibility, tooltipsAreLaidOutInTheEmbeddedFont)
{
    tandrel::ui::EditorLookAndFeel lookAndFeel;
    // The layout is expected to pick up this default typeface, and every run below is compared
    // against its name.
    lookAndFeel.setDefaultSansSerifTypeface (AppStyle::typeface());
    const juce::String tip = "Double-click: back to 0 dB. Alt: all three sounds. Shift: fine.";

    const auto layout = lookAndFeel.createTooltipLayout (tip, juce::Colours::black);
    // Without at least one line the per-run loop would check nothing and pass.
    ASSERT_GT (layout.getNumLines(), 0);

    for (int line = 0; line < layout.getNumLines(); ++line)
        for (const auto& run : layout.getLine (line).runs)
            EXPECT_EQ (run->font.getTypefaceName(), AppStyle::typeface()->getName());

    // The window is sized for that layout, not for the framework's bold system font.
    const auto bounds = lookAndFeel.getTooltipBounds (tip, { 10, 10 }, { 0, 0, 2000, 2000 });
    // The 2000 × 2000 parent area is large enough that nothing is clamped, so the tooltip's width
    // must be the layout's width plus a fixed 14 px, within 1 px of rounding.
    EXPECT_NEAR (bounds.getWidth(), layout.getWidth() + 14.0f, 1.0f);
}

TEST (EditorLegibility, theFeelSummaryHasTwoLinesOfRoomInThePanelTheEditorGivesIt)
{
    // The selector panel gives the feel lanes 277 × 152.
    const auto geometry = tandrel::ui::computeFeelPanelGeometry (277, 152);
    // The style flag 0 asks for the plain font; two of its line heights must fit in the summary
    // rectangle.
    const auto summaryFont = AppStyle::font (tandrel::ui::feelSummaryTextHeight, 0);

    // The checks below fix the vertical order: swing lane, then pocket lane, then the summary,
    // with the summary ending inside the 152 px the panel has.
    EXPECT_GE (geometry.summary.getHeight(), 2.0f * summaryFont.getHeight());
    EXPECT_LE (geometry.summary.getBottom(), 152.0f);
    EXPECT_GE (geometry.summary.getY(), geometry.pocket.hitArea.getBottom());
    EXPECT_GE (geometry.pocket.hitArea.getY(), geometry.swing.hitArea.getBottom());

    // Each lane's handle stays below its own words.
    for (const auto& lane : { geometry.swing, geometry.pocket })
        EXPECT_GE (tandrel::ui::feelHandle (lane.track, 0.0f).getY(), lane.leftLabel.getY() + 14.0f);
}

TEST (EditorLegibility, theFeelSummaryShowsBothValuesAtRest)
{
    ClickTrackProcessor processor;
    auto swing = tandrel::ui::makeSwingValue (processor);
    auto pocket = tandrel::ui::makePocketValue (processor);
    tandrel::ui::FeelPanel panel (*swing, *pocket);
    panel.setSize (277, 152);
    // Both values are non-zero, so the summary has text to show for each of them.
    processor.getSettings().setSwingAmount (12);
    processor.getSettings().setPocketOffsetMs (-20);

    const auto geometry = tandrel::ui::computeFeelPanelGeometry (277, 152);
    const auto image = renderAtOneToOne (panel);
    // Clipping to the image keeps getPixelAt inside the rendered pixels if the summary rectangle
    // reaches past them.
    const auto area = geometry.summary.toNearestInt().getIntersection (image.getBounds());
    auto inked = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            inked += image.getPixelAt (x, y).getAlpha() > 128 ? 1 : 0;

    // More than 100 inked pixels rules out an empty or nearly empty summary.
    EXPECT_GT (inked, 100);
}

//==============================================================================
namespace
{
    /** WCAG relative luminance of an opaque colour. */
    double luminance (juce::Colour c)
    {
        const auto channel = [] (juce::uint8 v)
        {
            // This is the sRGB linearisation: for example, v = 255 gives s = 1 and a result of
            // 1.0, and v = 0 gives 0.
            const auto s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow ((s + 0.055) / 1.055, 2.4);
        };
        // The three weights sum to 1, so white has luminance 1.0 and black has 0.
        return 0.2126 * channel (c.getRed()) + 0.7152 * channel (c.getGreen()) + 0.0722 * channel (c.getBlue());
    }

    double contrast (juce::Colour a, juce::Colour b)
    {
        const auto la = luminance (a), lb = luminance (b);
        // Taking the max and min makes the order of the arguments irrelevant; white on black gives
        // (1 + 0.05) / (0 + 0.05) = 21, and equal colours give 1.
        return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
    }

    /** Height of a capital H's ink for a font, in the font's own units (pixels at 1x). */
    float capitalHeight (const juce::Font& font)
    {
        juce::GlyphArrangement glyphs;
        // Only the outline's bounds are measured, so the result is the ink of the capital and not
        // the font's ascent or line height.
        glyphs.addLineOfText (font, "H", 0.0f, 0.0f);
        juce::Path outline;
        glyphs.createPath (outline);
        return outline.getBounds().getHeight();
    }

    /** A software renderer that notes, for every glyph it draws, the capital height it draws
        at and the contrast of its colour against what lies under it. */
    class TextMeasuringRenderer : public juce::LowLevelGraphicsSoftwareRenderer
    {
    public:
        // The copy of the target Image shares its pixels, so commonestColour reads what has been
        // painted so far.
        explicit TextMeasuringRenderer (const juce::Image& target)
            : juce::LowLevelGraphicsSoftwareRenderer (target), image (target) {}

        void drawGlyph (int glyphNumber, const juce::AffineTransform& transform) override
        {
            const auto& font = getFont();
            // The glyph's own transform is combined with the context's current transform so that
            // scaling from the components above it is included.
            const auto device = stack->transform.getTransformWith (transform);
            // The vertical scale is the length of the y basis vector. A plain 2× scale gives
            // hypot(0, 2) = 2, and a rotation leaves the length unchanged.
            const auto verticalScale = std::hypot (device.mat01, device.mat11);
            const auto capitals = capitalHeight (font) * verticalScale;

            const auto origin = juce::Point<float> (device.getTranslationX(), device.getTranslationY());
            // The box runs up from the glyph's baseline origin by the scaled ascent, one font
            // height tall and half a font height wide (at least 2 px). It is then rounded and
            // clipped to the image.
            const auto box = juce::Rectangle<float> (origin.x, origin.y - font.getAscent() * verticalScale,
                                                     juce::jmax (2.0f, font.getHeight() * 0.5f * verticalScale),
                                                     font.getHeight() * verticalScale)
                                 .toNearestInt().getIntersection (image.getBounds());
            const auto background = commonestColour (box);
            const auto& fill = stack->fillType;

            // Gradient or image fills, and glyphs whose box lies wholly outside the image, are
            // drawn but never measured.
            if (fill.isColour() && ! box.isEmpty())
            {
                // The fill's alpha is multiplied by the context opacity and composited over the
                // background. Translucent text is therefore judged by the colour that actually
                // appears.
                const auto ink = background.overlaidWith (fill.colour.withMultipliedAlpha (fill.getOpacity()));
                const auto ratio = contrast (ink, background);

                if (capitals < smallestCapitals)
                    smallestCapitals = capitals;

                if (ratio < lowestContrast)
                {
                    lowestContrast = ratio;
                    // The pair is recorded in display form so that a failing test can report which
                    // colours fell short.
                    lowestContrastPair = fill.colour.toDisplayString (true) + " on " + background.toDisplayString (true);
                }
            }

            // Drawing happens only after measuring, so the sampled box holds what lies under this
            // glyph and not the glyph's own ink.
            juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, transform);
        }

        // The large starting values mean that a paint with no measured glyph leaves the results
        // above every threshold.
        float smallestCapitals = 1000.0f;
        double lowestContrast = 1000.0;
        juce::String lowestContrastPair;

    private:
        juce::Colour commonestColour (juce::Rectangle<int> area) const
        {
            std::map<juce::uint32, int> counts;
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    ++counts[image.getPixelAt (x, y).withAlpha ((juce::uint8) 255).getARGB()];

            // An empty area has no pixels to count, so the result falls back to opaque white.
            juce::uint32 commonest = 0xFFFFFFFF;
            auto mostPixels = 0;
            for (const auto& [argb, pixels] : counts)
            {
                // The map iterates in ascending ARGB order and the comparison is strict, so on a
                // tie the lowest ARGB value wins.
                if (pixels > mostPixels)
                {
                    commonest = argb;
                    mostPixels = pixels;
                }
            }
            return juce::Colour (commonest);
        }

        juce::Image image;
    };
}

TEST (EditorLegibility, everyTextOfTheEditorHasCapitalsOfSixPixelsAndReadsAtFourAndAHalfToOneAt1x)
{
    EditorWorld world;
    world.update.updateAvailable = false;
    OpenEditor editor (world);

    auto smallest = 1000.0f;
    auto lowest = 1000.0;
    juce::String lowestPair;

    const auto measure = [&] (const char* state)
    {
        // A fresh, cleared image for each state keeps one state's pixels from being sampled as the
        // background of the next.
        juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        TextMeasuringRenderer renderer (image);
        {
            juce::Graphics g (renderer);
            editor->paintEntireComponent (g, true);
        }

        SCOPED_TRACE (state);
        EXPECT_GE (renderer.smallestCapitals, 6.0f);
        EXPECT_GE (renderer.lowestContrast, 4.5) << renderer.lowestContrastPair.toStdString();

        // The minimums across all states are kept only for the summary printed at the end.
        smallest = std::min (smallest, renderer.smallestCapitals);
        if (renderer.lowestContrast < lowest)
        {
            lowest = renderer.lowestContrast;
            lowestPair = renderer.lowestContrastPair + " (" + state + ")";
        }
    };

    measure ("collapsed");

    editor->setPatternEditorVisible (true);
    measure ("pattern editor shown");

    // A bar of sixteen beats in compact cells.
    world.beats = 16;
    // The pattern editor is shown again so that the layout takes up the new beat count.
    editor->setPatternEditorVisible (true);
    measure ("sixteen beats shown");
    world.beats = 4;
    // Back at four beats, the later states are measured with the ordinary pattern.
    editor->setPatternEditorVisible (true);

    auto& selector = editor->getFirstRow().getSelectorPanel();
    auto& toggle = selector.getModeToggle();
    // A release inside the toggle switches the selector to the feel lanes, which the assertion
    // confirms before measuring.
    toggle.mouseUp (mouseAt (toggle, { 10.0f, 10.0f }));
    ASSERT_EQ (selector.getMode(), tandrel::ui::SoundSelectorPanel::Mode::feel);
    measure ("feel lanes");

    auto& master = editor->getSecondRow().getBottomControls().getMasterVolumeKnob();
    // The knob is measured while held down, then released so that later states do not see it
    // pressed.
    master.mouseDown (mouseAt (master, { 28.0f, 18.0f }));
    measure ("master pressed");
    master.mouseUp (mouseAt (master, { 28.0f, 18.0f }));

    editor->openFeedbackForm();
    measure ("feedback form");

    std::cout << "smallest capital height at 1x: " << smallest << " px; lowest text contrast: " << lowest
              << ":1 (" << lowestPair << ")" << std::endl;
}

TEST (EditorLegibility, theStandalonesTransportStripReadsAsWellAt1x)
{
    CapturedDiagnosticLines quiet;
    EditorWorld world;
    StandaloneEditor standalone (world);
    // A two-bar count-in is set and the strip refreshed, so the strip has a count-in value to
    // display in every measured state.
    standalone.transport().setCountInBars (2);
    standalone.strip().refreshFromTransport();

    const auto measure = [&] (const char* state)
    {
        juce::Image image (juce::Image::ARGB, standalone->getWidth(), standalone->getHeight(), true);
        TextMeasuringRenderer renderer (image);
        {
            juce::Graphics g (renderer);
            standalone->paintEntireComponent (g, true);
        }

        SCOPED_TRACE (state);
        EXPECT_GE (renderer.smallestCapitals, 6.0f);
        EXPECT_GE (renderer.lowestContrast, 4.5) << renderer.lowestContrastPair.toStdString();
    };

    measure ("stopped");
    // The transport is started here and stopped again at the end, with typing measured while it
    // runs.
    standalone.strip().toggleRunning();
    measure ("running");
    standalone.strip().getTempoField().beginTyping();
    measure ("typing a tempo");
    standalone.strip().toggleRunning();
}

//==============================================================================
TEST (EditorDiscoverability, everyControlsTooltipNamesItsHiddenGestures)
{
    EditorWorld world;
    OpenEditor editor (world);
    auto& firstRow = editor->getFirstRow();
    auto& selector = firstRow.getSelectorPanel();
    auto& bottom = editor->getSecondRow().getBottomControls();

    struct Case { const char* control; juce::Component* component; juce::StringArray words; };
    // Each entry names the words its control's tooltip must contain, compared without regard to
    // case.
    const Case table[] {
        { "volume strip", &firstRow.getVolumePanel().getStrip (0), { "double-click", "Alt" } },
        { "pitch knob", &selector.getPitchKnob (ClickTrackProcessor::SoundRole::ghost), { "double-click", "Alt", "Shift" } },
        { "sound menu", &selector.getSampleSelector (ClickTrackProcessor::SoundRole::normal), { "Alt" } },
        { "feel lanes", &selector.getFeelPanel(), { "double-click" } },
        { "master knob", &bottom.getMasterVolumeKnob(), { "double-click" } },
        { "hi-cut knob", &bottom.getHiCutKnob(), { "double-click" } },
        { "double time", &bottom.getDoubleTimeButton(), { "bar" } },
    };

    for (const auto& c : table)
    {
        SCOPED_TRACE (c.control);
        auto* client = dynamic_cast<juce::TooltipClient*> (c.component);
        // An ASSERT failure inside the loop ends the whole test, so the later controls are not
        // checked.
        ASSERT_NE (client, nullptr);

        for (const auto& word : c.words)
            EXPECT_TRUE (client->getTooltip().containsIgnoreCase (word)) << client->getTooltip();
    }
}

TEST (EditorDiscoverability, faderAndHiCutShowTheirValueInTheParametersOwnTextWhileDragged)
{
    ClickTrackProcessor processor;
    tandrel::ui::VolumePanel panel (processor);
    auto& strip = panel.getStrip (1);
    strip.setSize (80, 206);
    auto hiCutHz = tandrel::ui::makeHiCutValue (processor);
    tandrel::ui::HiCutKnob hiCut (*hiCutHz);
    hiCut.setSize (56, 52);

    // The readout is empty at rest and is filled only while a drag is in progress.
    EXPECT_TRUE (strip.getReadoutText().isEmpty());
    strip.mouseDown (mouseAt (strip, { 40.0f, 100.0f }));
    // The event carries the left button and its drag origin at (40, 100), giving a 20 px downward
    // drag.
    strip.mouseDrag (mouseAt (strip, { 40.0f, 120.0f }, left, { 40.0f, 100.0f }));
    // The readout must be exactly the parameter's own text, with no formatting of the strip's own.
    EXPECT_EQ (strip.getReadoutText(), processor.getSettings().getVolumeParameter (1)->getCurrentValueAsText());
    EXPECT_TRUE (strip.getReadoutText().endsWith ("%"));
    writeSnapshot (strip, "volume-strip-dragged-readout");
    strip.mouseUp (mouseAt (strip, { 40.0f, 120.0f }));
    // Releasing the mouse clears the readout again.
    EXPECT_TRUE (strip.getReadoutText().isEmpty());

    hiCut.mouseDown (mouseAt (hiCut, { 28.0f, 20.0f }));
    // A 30 px downward drag from the knob's press point.
    hiCut.mouseDrag (mouseAt (hiCut, { 28.0f, 50.0f }, left, { 28.0f, 20.0f }));
    EXPECT_EQ (hiCut.getReadoutText(), processor.getSettings().getHiCutParameter()->getCurrentValueAsText());
    EXPECT_TRUE (hiCut.getReadoutText().endsWith ("Hz"));
    writeSnapshot (hiCut, "hi-cut-dragged-readout");
    hiCut.mouseUp (mouseAt (hiCut, { 28.0f, 50.0f }));
    EXPECT_TRUE (hiCut.getReadoutText().isEmpty());
}

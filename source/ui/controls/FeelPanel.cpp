/*
 * Draws the swing and pocket lanes, their words, handles and pocket guide, and the summary line,
 * and sends presses that reach the panel on to the lane under the pointer. resized, paint and
 * laneAt each recompute the same geometry from the panel's size, so the lanes' bounds, the drawn
 * tracks and the hit tests agree. The values are read from the lanes' controlled values on each
 * paint and rounded to whole units. A lane's change runs notifyChanged, which calls onChange and
 * repaints. pressedLane keeps the lane a panel press went to, so its drag and release follow that
 * lane.
 */
#include "ui/controls/FeelPanel.h"

#include "model/BeatPattern.h"

#include "ui/style/AppStyle.h"
#include "ui/controls/FeelPanelLayout.h"
#include "ui/style/LevelControlsLayout.h"

#include <utility>

namespace
{
    /** Draws one lane word or value, slanted by its meaning, as filled glyph outlines. */
    void drawFeelLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                        juce::Colour colour, juce::Justification justification)
    {
        auto labelFont = AppStyle::font (12.0f, juce::Font::bold);

        if (text == "STRAIGHT")
            labelFont = labelFont.withExtraKerningFactor (0.1f);

        const auto shear = tandrel::ui::feelLabelShear (text);
        // The inset keeps the slanted glyphs inside the area: the shear moves a glyph's top and
        // bottom sideways by the shear times about half the font height, e.g. 0.22 × 12 / 2 = 1.32
        // pixels on each side.
        const auto inset = std::abs (shear) * labelFont.getHeight() / 2.0f;
        const auto textArea = area.reduced (inset, 0.0f);

        juce::GlyphArrangement glyphs;
        // The width is held at zero or more because an inset can exceed half a narrow area; the
        // text is fitted to one line.
        glyphs.addFittedText (labelFont, text, textArea.getX(), textArea.getY(),
                              juce::jmax (textArea.getWidth(), 0.0f), textArea.getHeight(), justification, 1);

        // As outlines, the glyphs can take the shear as a transform when they are filled.
        juce::Path outlines;
        glyphs.createPath (outlines);

        // x' = x + shear × (y − cy): with y downwards a positive shear moves the tops left.
        const auto cy = area.getCentreY();
        g.setColour (colour);
        // The last term recentres the shear on the label's middle, so the word leans about its
        // centre line and stays in its row.
        g.fillPath (outlines, juce::AffineTransform (1.0f, shear, -shear * cy, 0.0f, 1.0f, 0.0f));
    }
}

namespace tandrel::ui
{

FeelPanel::FeelPanel (ControlledValue& swing, ControlledValue& pocket)
    : swingLane (swing, Lane::swing), pocketLane (pocket, Lane::pocket)
{
    setTooltip ("Drag along a lane to set the swing or the pocket; double-click a lane for 0.");

    // Each lane's change goes through notifyChanged, so onChange fires and the panel, which draws
    // both lanes, repaints.
    for (auto* lane : { &swingLane, &pocketLane })
    {
        lane->onChange = [this] { notifyChanged(); };
        addAndMakeVisible (*lane);
    }
}

FeelPanel::~FeelPanel() = default;

int FeelPanel::readSwing() const
{
    // Rounded to whole units, e.g. 12.6 becomes 13; the texts, handle and summary all use this
    // integer.
    return juce::roundToInt (swingLane.getControlledValue().get());
}

int FeelPanel::readPocket() const
{
    return juce::roundToInt (pocketLane.getControlledValue().get());
}

void FeelPanel::resized()
{
    // The lanes' bounds come from the same geometry that paint and laneAt compute.
    const auto geometry = tandrel::ui::computeFeelPanelGeometry (getWidth(), getHeight());
    swingLane.setGeometry (geometry.swing);
    pocketLane.setGeometry (geometry.pocket);
}

void FeelPanel::paint (juce::Graphics& g)
{
    namespace Palette = AppStyle::Palette;

    const auto geometry = tandrel::ui::computeFeelPanelGeometry (getWidth(), getHeight());
    const auto swing = readSwing();
    const auto pocket = readPocket();

    // The swing lane's left word is fixed; its right word turns into a percentage while it is
    // dragged.
    paintLane (g, geometry.swing.lane, "STRAIGHT", tandrel::ui::swingRightText (swing, isDraggingSwing()),
               Palette::feelSwingTrack, Palette::feelSwingLabel, Lane::swing);
    // While dragged, an early offset replaces the pocket lane's left word, and a late or zero one
    // its right word.
    paintLane (g, geometry.pocket.lane, tandrel::ui::pocketLeftText (pocket, isDraggingPocket()),
               tandrel::ui::pocketRightText (pocket, isDraggingPocket()),
               Palette::feelPocketTrack, Palette::feelPocketLabel, Lane::pocket);

    UiHelpers::drawText (g, tandrel::ui::feelSummaryText (swing, pocket), geometry.summary,
                         { tandrel::ui::feelSummaryTextHeight, Palette::textMuted, juce::Justification::centredLeft, juce::Font::bold }, 2);
}

void FeelPanel::paintLane (juce::Graphics& g, juce::Rectangle<float> laneArea, const juce::String& leftText,
                                  const juce::String& rightText, juce::Colour trackColour, juce::Colour labelColour,
                                  Lane lane)
{
    const auto laneGeometry = tandrel::ui::computeFeelLaneGeometry (laneArea);

    drawFeelLabel (g, leftText, laneGeometry.leftLabel, labelColour, juce::Justification::centredLeft);
    drawFeelLabel (g, rightText, laneGeometry.rightLabel, labelColour, juce::Justification::centredRight);

    const auto track = laneGeometry.track;
    g.setColour (trackColour);
    g.fillRect (track);

    // Read once here and used both for the guide's colour and for the pocket handle's place.
    const auto pocket = readPocket();

    if (lane == Lane::pocket && isDraggingPocket())
    {
        // At exactly 0 the guide is mixed 30% toward the selected fill and drawn nearly opaque,
        // marking the snap point; otherwise it stays faint.
        const auto guideColour = pocket == 0
            ? trackColour.interpolatedWith (AppStyle::Palette::selectedFill, 0.3f).withAlpha ((juce::uint8) 0xF2)
            : trackColour.withAlpha ((juce::uint8) 0x47);
        // One pixel left of the track's centre, so each 2-pixel tick is centred on it.
        const auto cx = track.getX() + track.getWidth() / 2.0f - 1.0f;
        const auto cy = track.getY() + 3.0f;

        g.setColour (guideColour);

        // cy is the middle of the 6-pixel track; three ticks sit above it and three below.
        for (const auto dy : { -24.0f, -21.0f, -18.0f, 17.0f, 20.0f, 23.0f })
            g.fillRect (cx, cy + dy, 2.0f, 1.0f);
    }

    // t places the value on 0..1: swing by its share of the maximum; pocket from -100..100, so -50
    // gives 0.25 and 0 gives 0.5.
    const auto t = lane == Lane::swing ? (float) readSwing() / (float) tandrel::maxTimingOffset
                                       : (float) (pocket + 100) / 200.0f;
    const auto handle = tandrel::ui::feelHandle (track, t);

    g.setColour (AppStyle::Palette::controlBackground);
    g.fillRect (handle);
    g.setColour (trackColour);
    g.drawRect (handle, 2.0f);
}

FeelLane* FeelPanel::laneAt (juce::Point<float> position) noexcept
{
    const auto geometry = tandrel::ui::computeFeelPanelGeometry (getWidth(), getHeight());

    // Swing is tested first, so where both hit areas held the point the swing lane would take it.
    if (tandrel::ui::containsPoint (geometry.swing.hitArea, position))
        return &swingLane;

    if (tandrel::ui::containsPoint (geometry.pocket.hitArea, position))
        return &pocketLane;

    return nullptr;
}

// The lanes take the presses on them; what reaches the panel (a press on a lane's edge, or one
// sent to the panel itself) goes to the lane under the pointer, and its drag stays with it.
void FeelPanel::mouseDown (const juce::MouseEvent& event)
{
    // Set even to null, so a press off both lanes clears any earlier pressed lane.
    pressedLane = laneAt (event.position);

    if (pressedLane != nullptr)
        pressedLane->mouseDown (event.getEventRelativeTo (pressedLane));
}

void FeelPanel::mouseDrag (const juce::MouseEvent& event)
{
    // The drag goes to the pressed lane even off its hit area; the lane then leaves its value
    // unchanged.
    if (pressedLane != nullptr)
        pressedLane->mouseDrag (event.getEventRelativeTo (pressedLane));
}

void FeelPanel::mouseUp (const juce::MouseEvent& event)
{
    // The SafePointer yields null if the lane has been deleted since the press.
    if (auto* lane = pressedLane.getComponent())
    {
        // Cleared first, so the panel holds no pressed lane by the time the lane handles its
        // release.
        pressedLane = nullptr;
        lane->mouseUp (event.getEventRelativeTo (lane));
    }
}

void FeelPanel::mouseDoubleClick (const juce::MouseEvent& event)
{
    // A double-click goes to whichever lane is under the pointer, regardless of the earlier press.
    if (auto* lane = laneAt (event.position))
        lane->mouseDoubleClick (event.getEventRelativeTo (lane));
}

void FeelPanel::notifyChanged()
{
    if (onChange != nullptr)
        onChange();

    // The panel draws the lanes' values, so every change repaints it, with or without a listener.
    repaint();
}

} // namespace tandrel::ui

#pragma once

#include <juce_graphics/juce_graphics.h>

//==============================================================================
/** The feel panel's geometry, its pointer-to-value rules and its texts. */
namespace tandrel::ui
{

/** One lane: a label row on top, a thin track, and the generous area that reacts to the pointer. */
struct FeelLaneGeometry
{
    juce::Rectangle<float> lane;
    juce::Rectangle<float> leftLabel;
    juce::Rectangle<float> rightLabel;
    juce::Rectangle<float> track;
    /** The track grown by 18 pixels left and right and 14 above and below. */
    juce::Rectangle<float> hitArea;
};

struct FeelPanelGeometry
{
    FeelLaneGeometry swing;
    FeelLaneGeometry pocket;
    juce::Rectangle<float> summary;
};

FeelPanelGeometry computeFeelPanelGeometry (int width, int height) noexcept;

/** The label halves, track and hit area of a lane rectangle. */
FeelLaneGeometry computeFeelLaneGeometry (juce::Rectangle<float> lane) noexcept;

/** Swing amount (0..45) for a pointer x on the track: the full track width maps onto the range. */
int swingForPointerX (float x, juce::Rectangle<float> track) noexcept;

/** Pocket offset in ms (-100..+100) for a pointer x on the track; within 2 ms of zero it snaps to 0. */
int pocketForPointerX (float x, juce::Rectangle<float> track) noexcept;

/** Left edge of a lane's 11-pixel handle for t in 0..1. */
juce::Rectangle<float> feelHandle (juce::Rectangle<float> track, float t) noexcept;

/** Height of the summary's text: capitals of at least 6 pixels at 1x. */
inline constexpr float feelSummaryTextHeight = 11.0f;

/** A pocket offset as the summary and the dragged lane show it: "+12 ms" late, "-12 ms" early, "0 ms". */
juce::String formatPocketMs (int pocketMs);

/** The swing lane's right word: "SWUNG", or the amount as a percentage of its maximum while dragged. */
juce::String swingRightText (int swing, bool dragging);
/** The pocket lane's left word: "RUSHY", or an early offset while dragged ("-12 ms"). */
juce::String pocketLeftText (int pocketMs, bool dragging);
/** The pocket lane's right word: "DRAGGY", or a late or zero offset while dragged ("+12 ms", "0 ms"). */
juce::String pocketRightText (int pocketMs, bool dragging);
/** The one-line summary under the lanes, with the raw swing amount and a signed pocket. */
juce::String feelSummaryText (int swing, int pocketMs);

/** Slant of a lane word: the late word leans back, the pushed words lean forward. */
float feelLabelShear (const juce::String& text) noexcept;

} // namespace tandrel::ui

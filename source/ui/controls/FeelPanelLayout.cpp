#include "ui/controls/FeelPanelLayout.h"

#include "model/BeatPattern.h"

#include <algorithm>
#include <cmath>

namespace tandrel::ui
{

namespace
{
    constexpr float maximumLaneHeight = 62.0f;
    constexpr float minimumLaneHeight = 46.0f;
    constexpr float laneGap = 12.0f;
    constexpr float summaryGap = 4.0f;
    /** Two lines of the summary and a little air. */
    constexpr float summaryHeight = 2.0f * feelSummaryTextHeight + 4.0f;
    constexpr float handleWidth = 11.0f;

    /** Cuts a strip of up to k pixels off the top of the rectangle. */
    juce::Rectangle<float> takeFromTop (juce::Rectangle<float>& area, float k) noexcept
    {
        return area.removeFromTop (std::min (k, area.getHeight()));
    }

    /** The pointer's place along the track scaled onto 0..span: below 0 left of the track, above
        span beyond its end. Multiplying before dividing keeps exact halves exact, so they round
        away from zero as they should. */
    double scaledTrackPosition (float x, juce::Rectangle<float> track, double span) noexcept
    {
        return ((double) x - (double) track.getX()) * span / std::max ((double) track.getWidth(), 1.0);
    }
}

FeelLaneGeometry computeFeelLaneGeometry (juce::Rectangle<float> lane) noexcept
{
    FeelLaneGeometry g;
    g.lane = lane;

    const auto x = lane.getX();
    const auto y = lane.getY();
    const auto w = lane.getWidth();
    const auto h = lane.getHeight();
    const auto labelHeight = std::min (h, 18.0f);
    const auto leftWidth = w / 2.0f;

    // The track keeps 20 pixels below it (its own 6 and the hit band's 14), so a lane that
    // gives up height to the summary loses it from the space between its words and its track.
    const auto trackOffset = std::max (h - 20.0f, labelHeight);

    g.leftLabel = { x, y, leftWidth, labelHeight };
    g.rightLabel = { x + leftWidth, y, w - leftWidth, labelHeight };
    g.track = { x + 2.0f, y + trackOffset, std::max (w - 4.0f, 0.0f), 6.0f };
    g.hitArea = { g.track.getX() - 18.0f, g.track.getY() - 14.0f, std::max (w - 4.0f + 36.0f, 0.0f), 34.0f };
    return g;
}

FeelPanelGeometry computeFeelPanelGeometry (int width, int height) noexcept
{
    juce::Rectangle<float> content (10.0f, 8.0f, (float) std::max (width - 20, 0), (float) std::max (height - 16, 0));

    // The summary's room comes first and the lanes share what is left, up to their full
    // height; lanes shorter than the handle's reach would let it cover their words, so on a
    // panel too short for both the lanes keep that much and the summary shrinks instead.
    const auto spareForLanes = content.getHeight() - laneGap - summaryGap - summaryHeight;
    const auto lanes = std::min (maximumLaneHeight, std::max (spareForLanes / 2.0f,
                                                              std::min (content.getHeight(), minimumLaneHeight)));

    FeelPanelGeometry g;
    g.swing = computeFeelLaneGeometry (takeFromTop (content, lanes));
    takeFromTop (content, laneGap);
    g.pocket = computeFeelLaneGeometry (takeFromTop (content, lanes));
    takeFromTop (content, summaryGap);
    g.summary = takeFromTop (content, summaryHeight);
    return g;
}

int swingForPointerX (float x, juce::Rectangle<float> track) noexcept
{
    const auto span = (double) tandrel::maxTimingOffset;
    const auto scaled = scaledTrackPosition (x, track, span);
    const auto swing = scaled < 0.0 ? 0 : (int) std::round (std::min (scaled, span));
    return tandrel::clampSwingAmount (swing);
}

int pocketForPointerX (float x, juce::Rectangle<float> track) noexcept
{
    const auto scaled = scaledTrackPosition (x, track, 200.0);
    const auto raw = scaled < 0.0 ? tandrel::minGlobalTimingOffsetMs
                                  : (int) std::round (std::min (scaled, 200.0) - 100.0);
    return tandrel::clampGlobalTimingOffsetMs (std::abs (raw) < 3 ? 0 : raw);
}

juce::Rectangle<float> feelHandle (juce::Rectangle<float> track, float t) noexcept
{
    return { track.getX() + (track.getWidth() - handleWidth) * t, track.getY() - 11.0f, handleWidth, 28.0f };
}

juce::String swingRightText (int swing, bool dragging)
{
    if (! dragging)
        return "SWUNG";

    return juce::String (juce::roundToInt ((double) swing / (double) tandrel::maxTimingOffset * 100.0)) + "%";
}

juce::String formatPocketMs (int pocketMs)
{
    return (pocketMs > 0 ? "+" : "") + juce::String (pocketMs) + " ms";
}

juce::String pocketLeftText (int pocketMs, bool dragging)
{
    if (dragging && pocketMs < 0)
        return formatPocketMs (pocketMs);

    return "RUSHY";
}

juce::String pocketRightText (int pocketMs, bool dragging)
{
    if (! dragging || pocketMs < 0)
        return "DRAGGY";

    return formatPocketMs (pocketMs);
}

juce::String feelSummaryText (int swing, int pocketMs)
{
    return "SWING " + juce::String (swing)
         + " | POCKET " + formatPocketMs (pocketMs)
         + " | shifts click audio, not host cursor";
}

float feelLabelShear (const juce::String& text) noexcept
{
    if (text == "DRAGGY")
        return 0.22f;

    if (text == "SWUNG" || text == "RUSHY")
        return -0.22f;

    return 0.0f;
}

} // namespace tandrel::ui

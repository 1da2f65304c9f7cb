/*
 * Computes, from a component's width and height, where the volume strips and their parts and the
 * footer controls sit. Each function is pure geometry with no stored state. Callers paint the
 * returned rectangles and hit-test against them, with containsPoint treating each area as
 * half-open.
 */
#include "ui/style/LevelControlsLayout.h"

#include <algorithm>

namespace tandrel::ui
{

namespace
{
    constexpr float faderTop = 40.0f;
    constexpr int stripGap = 18;
    constexpr int footerControlWidth = 56;
    constexpr int footerControlHeight = 52;
    constexpr float footerKnobSize = 34.0f;
    constexpr float footerCaptionHeight = 16.0f;
}

juce::Rectangle<float> VolumeStripGeometry::thumbFor (float volumeFraction) const noexcept
{
    const auto v = std::clamp (volumeFraction, 0.0f, 1.0f);
    // The thumb travels faderLength − 12 pixels down from faderTop: with length 133, volume 1 puts
    // its top at 40 and volume 0 at 161, so its bottom meets the groove's end at 173.
    return { centreX - 20.0f, faderTop + (faderLength - 12.0f) * (1.0f - v), 40.0f, 12.0f };
}

VolumeStripGeometry computeVolumeStripGeometry (int width, int height) noexcept
{
    const auto contentWidth = (float) std::max (width - 20, 0);
    const auto contentHeight = (float) std::max (height - 4, 0);

    VolumeStripGeometry g;
    g.centreX = 10.0f + contentWidth / 2.0f;
    // The fader grows with the strip only from height 221 up (221 − 4 − 84 = 133); any shorter
    // strip keeps the 133-pixel minimum.
    g.faderLength = std::max (contentHeight - 84.0f, minimumFaderLength);

    const auto cx = g.centreX;
    const auto length = g.faderLength;

    g.muteButton = { cx - 17.0f, 4.0f, 34.0f, 24.0f };
    g.mutePressArea = g.muteButton.expanded (2.0f);
    g.groove = { cx - 4.0f, faderTop, 8.0f, length };
    g.faderDragArea = { cx - 32.0f, 32.0f, 64.0f, length + 16.0f };
    g.doubleClickArea = { cx - 30.0f, 30.0f, 60.0f, length + 20.0f };
    // The dot sits 16 pixels below the groove's end, which is at faderTop + length.
    g.dotCentre = { cx, 56.0f + length };
    return g;
}

bool containsPoint (juce::Rectangle<float> area, juce::Point<float> point) noexcept
{
    return point.x >= area.getX() && point.y >= area.getY()
        && point.x < area.getRight() && point.y < area.getBottom();
}

std::array<juce::Rectangle<int>, 3> layOutVolumeStrips (int width, int height) noexcept
{
    const auto usableWidth = std::max (width - 16, 0);
    const auto stripHeight = std::max (height - 4, 0);
    // Each strip gets a third of the width left after two 18-pixel gaps. Width 316 gives usable
    // 300, strips 88 wide at x 8, 114 and 220; the third also takes any remainder of the division.
    const auto stripWidth = std::max ((usableWidth - 2 * stripGap) / 3, 0);

    const auto secondX = 8 + stripWidth + stripGap;
    const auto thirdX = secondX + stripWidth + stripGap;
    const auto thirdWidth = std::max (8 + usableWidth - thirdX, 0);

    return { { { 8, 2, stripWidth, stripHeight },
               { secondX, 2, stripWidth, stripHeight },
               { thirdX, 2, thirdWidth, stripHeight } } };
}

std::array<juce::Rectangle<int>, 3> layOutBottomControls (int width, int height) noexcept
{
    const auto cx = width / 2;
    // The controls start at cx − 94, cx − 28 and cx + 38, leaving 10-pixel gaps and spanning cx −
    // 94 to cx + 94, so the group is centred.
    const auto y = height / 2 - footerControlHeight / 2;

    return { { { cx - 94, y, footerControlWidth, footerControlHeight },
               { cx - 28, y, footerControlWidth, footerControlHeight },
               { cx + 38, y, footerControlWidth, footerControlHeight } } };
}

juce::Rectangle<float> footerKnobFace (int width, int height) noexcept
{
    // For a 56 × 52 control the face sits at x 11, y 1, centred in the 36 pixels above the
    // 16-pixel caption.
    return { ((float) width - footerKnobSize) / 2.0f,
             ((float) height - footerCaptionHeight - footerKnobSize) / 2.0f,
             footerKnobSize, footerKnobSize };
}

} // namespace tandrel::ui

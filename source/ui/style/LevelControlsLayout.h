#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

//==============================================================================
/** Where the parts of the level and tone controls sit, from their component sizes. */
namespace tandrel::ui
{

/** The parts of one volume strip, in the strip's own coordinates. */
struct VolumeStripGeometry
{
    float centreX = 0.0f;
    /** Length of the fader groove; never below 133 pixels, however short the strip. */
    float faderLength = 0.0f;
    juce::Rectangle<float> muteButton;
    /** The mute button grown by 2 pixels on every side. */
    juce::Rectangle<float> mutePressArea;
    juce::Rectangle<float> groove;
    juce::Rectangle<float> faderDragArea;
    juce::Rectangle<float> doubleClickArea;
    juce::Point<float> dotCentre;

    /** The 40 × 12 thumb for a volume fraction (clamped to 0..1): full volume puts it at the top. */
    juce::Rectangle<float> thumbFor (float volumeFraction) const noexcept;
};

inline constexpr float minimumFaderLength = 133.0f;
inline constexpr float activityDotDiameter = 14.0f;

VolumeStripGeometry computeVolumeStripGeometry (int width, int height) noexcept;

/** True when the point lies in the area, counting its left and top edges but not its right and bottom. */
bool containsPoint (juce::Rectangle<float> area, juce::Point<float> point) noexcept;

/** The accent, normal and ghost strips side by side, 18 pixels apart, the last taking the rest. */
std::array<juce::Rectangle<int>, 3> layOutVolumeStrips (int width, int height) noexcept;

/** The double-time button, the hi-cut knob and the master knob, each 56 × 52, around the centre. */
std::array<juce::Rectangle<int>, 3> layOutBottomControls (int width, int height) noexcept;

/** The 34 × 34 face of a footer control: centred horizontally and in the space above its caption. */
juce::Rectangle<float> footerKnobFace (int width, int height) noexcept;

} // namespace tandrel::ui

#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

//==============================================================================
/** Where the sound selector panel puts its mode switch, its three sound rows and the feel panel. */
namespace tandrel::ui
{

struct SelectorPanelLayout
{
    juce::Rectangle<int> modeToggle;
    /** Accent, normal, ghost: empty in feel mode. */
    std::array<juce::Rectangle<int>, 3> sampleMenus;
    std::array<juce::Rectangle<int>, 3> pitchKnobs;
    /** Empty in sounds mode. */
    juce::Rectangle<int> feelPanel;
};

inline constexpr int selectorToggleHeight = 30;
inline constexpr int selectorToggleMaximumWidth = 258;

/** The layout for a panel of the size in either mode. The switch is always 30 high: a shorter
    panel gets it centred on its height, sticking out above and below. */
SelectorPanelLayout computeSelectorPanelLayout (int width, int height, bool soundsMode) noexcept;

} // namespace tandrel::ui

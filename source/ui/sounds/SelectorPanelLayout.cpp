/*
 * Splits the sound selector panel into a centred mode switch and a body below it. The body holds
 * either an inset feel panel or three sound rows, each a sample menu and a pitch knob. The other
 * mode's rectangles stay empty.
 */
#include "ui/sounds/SelectorPanelLayout.h"

#include <algorithm>

namespace tandrel::ui
{

namespace
{
    constexpr int toggleToBodyGap = 12;
    constexpr int soundBlockHeight = 138;
    constexpr int soundRowHeight = 34;
    constexpr int soundRowGap = 18;
    constexpr int pitchKnobWidth = 30;
    constexpr int menuToKnobGap = 14;
    constexpr int feelPanelInset = 8;
}

SelectorPanelLayout computeSelectorPanelLayout (int width, int height, bool soundsMode) noexcept
{
    SelectorPanelLayout layout;

    const auto strip = std::min (height, selectorToggleHeight);
    const auto toggleW = std::min (width, selectorToggleMaximumWidth);
    layout.modeToggle = { (width - toggleW) / 2, (strip - selectorToggleHeight) / 2, toggleW, selectorToggleHeight };

    const auto gap = std::min (std::max (height - strip, 0), toggleToBodyGap);
    const auto bodyY = strip + gap;
    const auto bodyH = std::max (height - bodyY, 0);

    if (! soundsMode)
    {
        layout.feelPanel = { feelPanelInset, bodyY + feelPanelInset,
                             std::max (width - 2 * feelPanelInset, 0), std::max (bodyH - 2 * feelPanelInset, 0) };
        return layout;
    }

    // For a 300 × 250 panel: switch at x 21, body from y 42 with height 208, block 138 high from y
    // 77. Each row is 34 high with an 18 gap, a knob 30 wide and a menu 214 wide.
    const auto blockH = std::min (bodyH, soundBlockHeight);
    juce::Rectangle<int> block { layout.modeToggle.getX(), bodyY + (bodyH - blockH) / 2, toggleW, blockH };

    for (size_t role = 0; role < 3; ++role)
    {
        // A body under 138 high cuts the rows short, because removeFromTop stops at what is left,
        // so the lower rows can come out empty.
        auto row = block.removeFromTop (soundRowHeight);
        block.removeFromTop (soundRowGap);

        layout.pitchKnobs[role] = row.removeFromRight (std::min (toggleW, pitchKnobWidth));
        row.removeFromRight (std::min (row.getWidth(), menuToKnobGap));
        layout.sampleMenus[role] = row;
    }

    return layout;
}

} // namespace tandrel::ui

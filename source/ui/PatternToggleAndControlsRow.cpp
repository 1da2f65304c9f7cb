#include "ui/PatternToggleAndControlsRow.h"

#include "ui/style/AppStyle.h"
#include "ui/style/EditorRowLayout.h"

namespace
{
    constexpr int toggleMaximumWidth = 194;

    constexpr int toggleMaximumHeight = 30;

    constexpr int beatDisplayGap = 6;
} // namespace

namespace tandrel::ui
{

//==============================================================================
PatternToggleAndControlsRow::PatternToggleAndControlsRow (ClickTrackProcessor& processor, bool initiallyExpanded)
    : bottomControls (processor)
{
    toggle.setExpanded (initiallyExpanded);
    toggle.onClick = [this]
    {
        toggle.setExpanded (! toggle.isExpanded());

        if (onPatternEditorToggled != nullptr)
            onPatternEditorToggled (toggle.isExpanded());
    };

    bottomControls.onChange = [this]
    {
        if (onChange != nullptr)
            onChange();
    };

    addAndMakeVisible (toggle);
    addAndMakeVisible (beatDisplay);
    addAndMakeVisible (bottomControls);

    // Tab goes left to right: the switch sits lower than the controls, which the position
    // alone would put first.
    toggle.setExplicitFocusOrder (1);
    bottomControls.setExplicitFocusOrder (2);
}

PatternToggleAndControlsRow::~PatternToggleAndControlsRow() = default;

void PatternToggleAndControlsRow::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto split = tandrel::ui::splitEditorRow (w);
    const auto toggleH = juce::jmin (h, toggleMaximumHeight);

    const auto toggleW = juce::jmin (split.left, toggleMaximumWidth);
    toggle.setBounds (0, h - toggleH, toggleW, toggleH);

    // The bar and beat beside the switch, in what the left column has left over.
    const auto displayX = toggleW + beatDisplayGap;
    beatDisplay.setBounds (displayX, 0, juce::jlimit (0, BeatDisplay::compactWidth, split.left - displayX), h);
    bottomControls.setBounds (split.left + split.gap, 0, w - split.left - split.gap, h);
}

} // namespace tandrel::ui

/*
 * Draws the pattern editor's show/hide switch and turns presses into onClick calls. A press never
 * changes the expanded flag itself: only setExpanded does, and only it repaints, so the chevron
 * follows whatever state the owner sets after handling onClick.
 */
#include "ui/pattern/PatternEditorToggle.h"

#include "ui/style/AppStyle.h"
#include "ui/style/EditorRowLayout.h"

namespace
{
    namespace Palette = AppStyle::Palette;
} // namespace

namespace tandrel::ui
{

//==============================================================================
PatternEditorToggle::PatternEditorToggle()
    : SwitchControl ("Pattern editor", Kind::toggle)
{
}

PatternEditorToggle::~PatternEditorToggle() = default;

void PatternEditorToggle::setExpanded (bool shouldBeExpanded)
{
    // Skipping an unchanged state avoids a repaint on every redundant call.
    if (expanded == shouldBeExpanded)
        return;

    expanded = shouldBeExpanded;
    repaint();
}

void PatternEditorToggle::mouseUp (const juce::MouseEvent&)
{
    // The framework sends the release to the component that was pressed, so a press here
    // counts wherever the pointer ends up.
    press();
}

bool PatternEditorToggle::performPress (bool)
{
    // With no handler attached, the press reports that nothing was done.
    if (onClick == nullptr)
        return false;

    onClick();
    return true;
}

void PatternEditorToggle::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.setColour (Palette::warmAccentSurface);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 8.0f);
    g.setColour (Palette::borderSubtle.withAlpha ((juce::uint8) 0xA6));
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 8.0f, 1.0f);

    // Content sits inside a 10-pixel margin on each side. For a 100 × 30 switch: contentW 80, icon
    // 14, gap 6, text from x 30 across 48, chevron centred at x 84, y 15. Each width clamps at
    // zero, so a switch under 20 wide draws its text and chevron at zero size.
    const auto contentW = juce::jmax (w - 20.0f, 0.0f);
    const auto iconW = juce::jmin (contentW, 14.0f);
    const auto iconH = juce::jmax (h - 12.0f, 0.0f);
    const auto gap = juce::jmin (contentW - iconW, 6.0f);
    const auto textX = 10.0f + iconW + gap;
    const auto available = contentW - iconW - gap;
    const auto chevronW = juce::jmin (available, 12.0f);
    const juce::PathStrokeType roundStroke (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    // A small padlock-like grid glyph: a shackle over a block.
    juce::Path shackle;
    shackle.addCentredArc (10.0f + iconW / 2.0f, 12.0f, 3.5f, 3.5f, 0.0f,
                           juce::MathConstants<float>::pi, juce::MathConstants<float>::twoPi, true);
    g.setColour (Palette::textMuted);
    g.strokePath (shackle, roundStroke);
    g.fillRoundedRectangle (12.0f, 12.0f, 10.0f, 7.0f, 1.8f);

    UiHelpers::drawText (g, "PATTERN EDITOR", { textX, 6.0f, juce::jmax (available - chevronW, 0.0f), iconH },
                         { 11.5f, Palette::textSecondary, juce::Justification::centredLeft, 1 }, 1);

    const auto cx = textX + available - chevronW / 2.0f;
    const auto cy = iconH / 2.0f + 6.0f;
    // The middle point sits below the two ends when expanded (y grows downward), so the chevron
    // points down while shown and up while hidden.
    const auto d = expanded ? 2.0f : -2.0f;

    juce::Path chevron;
    chevron.startNewSubPath (cx - 4.0f, cy - d);
    chevron.lineTo (cx, cy + d);
    chevron.lineTo (cx + 4.0f, cy - d);
    g.setColour (Palette::textSecondary);
    g.strokePath (chevron, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

} // namespace tandrel::ui

/*
 * Turns the editor's state into heights and rectangles. The height functions choose between the
 * collapsed height, the empty-pattern height and a grid height built from the beat count. The
 * bounds functions cut fixed strips from a rectangle whose removeFrom calls never go negative, so
 * any size gives a usable layout. The string functions format the diagnostic lines the editor
 * writes.
 */
#include "ui/EditorLayout.h"

#include "ui/style/EditorRowLayout.h"
#include "ui/pattern/PatternEditorLayout.h"

namespace tandrel::ui
{

int requiredEditorHeight (bool patternEditorVisible, int beats) noexcept
{
    if (! patternEditorVisible)
        return collapsedEditorHeight;

    // Zero or negative beat counts take the fixed empty height rather than a grid of no rows.
    if (beats < 1)
        return emptyPatternEditorHeight;

    // The row height follows the cell size the grid picks: with two rows of full-size cells, 368 +
    // 2 × 140 = 648.
    const auto rowHeight = patternUsesCompactCells (beats) ? compactPatternRowHeight : patternRowHeight;
    return expandedEditorBaseHeight + rowHeight * patternGridRows (beats);
}

int compactExpandedEditorHeight (int beats) noexcept
{
    if (beats < 1)
        return emptyPatternEditorHeight;

    // Unlike requiredEditorHeight, this always uses compact rows and the compact row count: with
    // three compact rows, 368 + 3 × 96 = 656.
    return expandedEditorBaseHeight + compactPatternRowHeight * compactPatternGridRows (beats);
}

int targetEditorHeight (bool feedbackFormVisible, bool patternEditorVisible, int beats) noexcept
{
    return feedbackFormVisible ? feedbackEditorHeight : requiredEditorHeight (patternEditorVisible, beats);
}

EditorBounds computeEditorBounds (int width, int height, bool patternEditorVisible) noexcept
{
    width = juce::jmax (width, 0);
    height = juce::jmax (height, 0);

    // Margins are capped at the size itself: a 749-wide editor gets a column 701 wide (749 − 2 ×
    // 24).
    const auto marginX = juce::jmin (width, 24);
    const auto marginY = juce::jmin (height, 20);
    auto content = juce::Rectangle<int> (0, 0, width, height).reduced (marginX, marginY);

    // A rectangle's removeFrom... never takes more than is there, so a too-small editor cuts its
    // strips short rather than making them negative.
    EditorBounds bounds;
    // The footer is cut from the bottom before the rows are cut from the top, so a short editor
    // keeps its footer and loses the rows. At 344 high the column is 304 tall, and 22 + 6 + 210 +
    // 10 + 56 uses exactly that.
    bounds.statusFooter = content.removeFromBottom (22);
    content.removeFromBottom (6);
    bounds.firstRow = content.removeFromTop (210);
    content.removeFromTop (10);
    bounds.secondRow = content.removeFromTop (56);

    if (patternEditorVisible)
    {
        // The pattern editor gets whatever remains below an 8 px gap, which is empty when the
        // editor is only the collapsed height.
        content.removeFromTop (8);
        bounds.patternEditor = content;
    }

    return bounds;
}

FooterBounds computeFooterBounds (int width, int height, bool updateButtonVisible) noexcept
{
    auto area = juce::Rectangle<int> (0, 0, juce::jmax (width, 0), juce::jmax (height, 0));

    FooterBounds bounds;
    // Cut from the right in a fixed order. At width 300 with the update button shown: 84, 8, 76,
    // 8, 84 and 8 leave 32 for the label.
    bounds.feedbackButton = area.removeFromRight (juce::jmin (area.getWidth(), 84));
    area.removeFromRight (8);

    if (updateButtonVisible)
        bounds.updateButton = area.removeFromRight (76);

    area.removeFromRight (8);
    bounds.scaleSelector = area.removeFromRight (juce::jmin (area.getWidth(), 84));
    area.removeFromRight (juce::jmin (area.getWidth(), 8));
    bounds.statusLabel = area;
    return bounds;
}

juce::String rectangleToString (juce::Rectangle<int> r)
{
    return "[" + juce::String (r.getX()) + "," + juce::String (r.getY()) + " "
         + juce::String (r.getWidth()) + "x" + juce::String (r.getHeight()) + "]";
}

juce::String editorOverflowLine (int requiredHeight, int availableHeight)
{
    return "Tandrel layout overflow: required " + juce::String (requiredHeight) + "px but only "
         + juce::String (availableHeight) + "px available inside the current editor budget";
}

juce::String firstRowOverflowLine (int availableWidth)
{
    return "TandrelFirstRow layout overflow: available " + juce::String (availableWidth)
         + "px, minimum required " + juce::String (editorRowMinimumWidth) + "px, mode=overflow";
}

} // namespace tandrel::ui

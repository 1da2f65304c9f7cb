/*
 * Works out where the pattern grid, each beat's cell and every clickable target sit, from the
 * component's size and the pattern alone. computePatternGrid chooses columns, rows and whether
 * cells are compact. computeBeatCellGeometry then places one cell's title, header buttons, "-",
 * "+", slots and labels in a full-size or a compact arrangement. computePatternHitTargets walks
 * the beats in order and lists each cell's targets, and findPatternHitTarget returns the first one
 * containing a point. Nothing is kept between calls.
 */
#include "ui/pattern/PatternEditorLayout.h"

#include <algorithm>

namespace tandrel::ui
{

namespace
{
    // Space between the component's edge and the grid: 24 pixels at each side, 12 at the top and
    // bottom.
    constexpr int outerMarginX = 24;
    constexpr int outerMarginY = 12;
    constexpr int cellInsetX = 28;
    constexpr int cellInsetTop = 5;
    constexpr int cellInsetBottom = 8;
    constexpr int maximumTitleWidth = 120;
    constexpr int maximumButtonGroupWidth = 97;
    constexpr int buttonSlotWidth = 34;
    constexpr int headerToSlotsGap = 24;
    constexpr int slotStep = 50;
    // Space between neighbouring slots, so that a slot and its gap make one 50-pixel step.
    constexpr int slotGap = slotStep - (int) patternSlotSize;
    // Offsets in the full-size slot row: from the row's left end to the first slot, and from the
    // end of the last step to "+".
    constexpr int minusToFirstSlot = 38;
    constexpr int lastSlotToPlus = 14;
    // Width the full-size row adds to its slots and gaps for "-", "+" and their spacing; it is
    // used only to centre the row.
    constexpr int slotRowExtraWidth = 76;
    constexpr int slotsToLabelsGap = 8;

    // A compact cell is a quarter of the width: a 22-pixel header of the beat's number, reset,
    // copy, paste, "-" and "+", and under it the slots alone, 28 pixels on a 34-pixel step.
    constexpr int compactColumns = 4;
    constexpr int compactCellInsetX = 8;
    constexpr int compactTitleWidth = 22;
    constexpr int compactButtonStep = 25;
    constexpr int compactGroupGap = 4;
    constexpr int compactHeaderToSlotsGap = 10;
    constexpr int compactSlotStep = 34;
    // Space between compact slots, so that a slot and its gap make one 34-pixel step.
    constexpr int compactSlotGap = compactSlotStep - (int) compactPatternSlotSize;
    constexpr int compactSlotsToLabelsGap = 4;
    constexpr float compactLabelHeight = 14.0f;

    // The least a row needs for a full-size cell (header, slots, labels, insets) and for a
    // compact one. A grid held lower than full-size cells need, as a window kept on a low screen
    // holds it, takes compact cells if they fit, rather than overlapping full-size ones.
    constexpr int fullSizeRowMinimumHeight = 130;
    constexpr int compactRowMinimumHeight = 88;

    // No range check here; its only caller loops over indices below the pattern's size.
    int slotCountOf (const BeatPattern& pattern, int beatIndex)
    {
        return (int) pattern[(size_t) beatIndex].size();
    }
}

bool patternUsesCompactCells (int beatCount) noexcept
{
    // Beat counts above mostBeatsInFullSizeCells always go compact, whatever the height.
    return beatCount > mostBeatsInFullSizeCells;
}

int patternGridColumns (int beatCount) noexcept
{
    if (patternUsesCompactCells (beatCount))
        return compactColumns;

    // Below that, full-size cells sit two to a row, and one beat or none takes a single column, so
    // the column count is never zero for the divisions in computePatternGrid.
    return beatCount >= 2 ? 2 : 1;
}

int patternGridRows (int beatCount) noexcept
{
    if (beatCount < 1)
        return 0;

    const auto columns = patternGridColumns (beatCount);
    // Rounds up: with 2 columns, 5 beats take (5 + 1) / 2 = 3 rows.
    return (beatCount + columns - 1) / columns;
}

int compactPatternGridRows (int beatCount) noexcept
{
    // The same rounding on 4 columns: 9 beats take 3 rows, and 0 beats take none.
    return beatCount < 1 ? 0 : (beatCount + compactColumns - 1) / compactColumns;
}

PatternGrid computePatternGrid (int width, int height, int beatCount) noexcept
{
    PatternGrid grid;
    // Negative counts and content sizes clamp to zero.
    grid.beatCount = std::max (beatCount, 0);
    grid.contentWidth = std::max (width - 2 * outerMarginX, 0);
    grid.contentHeight = std::max (height - 2 * outerMarginY, 0);
    // Example: with full-size cells on 2 rows and compact ones on 1, a content height of 200 is
    // under 2 × 130 = 260 but at least 88, so cells go compact; at 80 even compact cells do not
    // fit and full-size cells are kept.
    grid.compact = patternUsesCompactCells (grid.beatCount)
                || (grid.contentHeight < patternGridRows (grid.beatCount) * fullSizeRowMinimumHeight
                    && grid.contentHeight >= compactPatternGridRows (grid.beatCount) * compactRowMinimumHeight);
    grid.columns = grid.compact ? compactColumns : patternGridColumns (grid.beatCount);
    grid.rows = grid.compact ? compactPatternGridRows (grid.beatCount) : patternGridRows (grid.beatCount);
    // Integer division leaves spare pixels at the right and bottom; rows is clamped to 1 so an
    // empty pattern does not divide by zero.
    grid.columnWidth = grid.contentWidth / grid.columns;
    grid.rowHeight = grid.contentHeight / std::max (grid.rows, 1);
    return grid;
}

namespace
{
    BeatCellGeometry computeCompactCellGeometry (juce::Rectangle<int> cell, int slotCount)
    {
        BeatCellGeometry geometry;
        geometry.cell = cell.toFloat();

        const auto innerX = cell.getX() + compactCellInsetX;
        const auto innerY = cell.getY() + cellInsetTop;
        const auto innerW = std::max (cell.getWidth() - 2 * compactCellInsetX, 0);
        // Each subtraction stops at zero, so a very short cell gives an inner height of 0, not a
        // negative one.
        const auto innerH = std::max (std::max (cell.getHeight() - cellInsetTop, 0) - cellInsetBottom, 0);

        // Header: the beat's number on the left, the buttons flush right.
        const auto headerH = std::min (innerH, (int) compactPatternButtonSize);
        geometry.title = { (float) innerX, (float) innerY, (float) std::min (innerW, compactTitleWidth), (float) headerH };

        // Buttons are centred on the header's height; when the header is cut shorter than a
        // button, the button reaches above the inner area.
        const auto buttonY = (float) innerY + (float) headerH / 2.0f - compactPatternButtonSize / 2.0f;
        const auto button = [buttonY] (float x)
        {
            return juce::Rectangle<float> { x, buttonY, compactPatternButtonSize, compactPatternButtonSize };
        };

        // "-" and "+" at the right end, nearest the end of the slot row they shorten and lengthen,
        // and apart from the beat's number so that the two never read as a number's stepper.
        const auto plusX = (float) (innerX + innerW) - compactPatternButtonSize;
        // Laid out right to left from the inner right edge: "+", then "-" one step left of it,
        // then after an extra gap paste, copy and reset, one step apart.
        geometry.plus = button (plusX);
        geometry.minus = button (plusX - (float) compactButtonStep);

        const auto pasteX = geometry.minus.getX() - (float) compactGroupGap - compactPatternButtonSize;
        // Order reset, copy, paste, the same as buttons[0] to buttons[2] in a full-size cell.
        geometry.buttons = { button (pasteX - 2.0f * (float) compactButtonStep),
                             button (pasteX - (float) compactButtonStep),
                             button (pasteX) };

        // The slots, centred under the header, and a label under each.
        const auto gap = std::min (innerH - headerH, compactHeaderToSlotsGap);
        // slotRowH only places the labels; the slot squares keep their full size even when the
        // cell leaves less room.
        const auto slotsY = innerY + headerH + gap;
        const auto remaining = innerH - headerH - gap;
        const auto slotRowH = std::min (remaining, (int) compactPatternSlotSize);
        const auto labelY = (float) (slotsY + slotRowH + std::min (remaining - slotRowH, compactSlotsToLabelsGap));

        const auto slots = std::max (slotCount, 0);
        // For 3 slots the row is 3 × size + 2 × gap, which is size + 68 since gap = 34 − size.
        // With no slots the max keeps the gap count at zero, not minus one.
        const auto rowWidth = (int) compactPatternSlotSize * slots + compactSlotGap * (std::max (slots, 1) - 1);
        const auto rowX = (float) innerX + (float) innerW / 2.0f - (float) rowWidth / 2.0f;

        for (int i = 0; i < slots; ++i)
        {
            const auto slotX = rowX + (float) (compactSlotStep * i);
            geometry.slots.push_back ({ slotX, (float) slotsY, compactPatternSlotSize, compactPatternSlotSize });
            // Each label is one 34-pixel step wide and starts half a gap left of its slot, so it
            // is centred under the slot and neighbouring labels meet edge to edge.
            geometry.labels.push_back ({ slotX - (float) compactSlotGap / 2.0f, labelY, (float) compactSlotStep, compactLabelHeight });
        }

        return geometry;
    }
}

BeatCellGeometry computeBeatCellGeometry (const PatternGrid& grid, int beatIndex, int slotCount)
{
    // Beats fill rows left to right: with 4 columns, beat 5 is column 1 of row 1, and its cell
    // starts at 24 + columnWidth across and 12 + rowHeight down.
    const auto column = beatIndex % grid.columns;
    const auto row = beatIndex / grid.columns;

    const auto cellX = outerMarginX + column * grid.columnWidth;
    const auto cellY = outerMarginY + row * grid.rowHeight;

    if (grid.compact)
        return computeCompactCellGeometry ({ cellX, cellY, grid.columnWidth, grid.rowHeight }, slotCount);

    BeatCellGeometry geometry;
    geometry.cell = { (float) cellX, (float) cellY, (float) grid.columnWidth, (float) grid.rowHeight };

    const auto innerX = cellX + cellInsetX;
    const auto innerY = cellY + cellInsetTop;
    const auto innerW = std::max (grid.columnWidth - 2 * cellInsetX, 0);
    const auto innerH = std::max (std::max (grid.rowHeight - cellInsetTop, 0) - cellInsetBottom, 0);

    // Header: the title on the left, three buttons right-aligned in slots of up to 34 pixels.
    const auto headerH = std::min (innerH, (int) patternActionButtonSize);
    const auto titleW = std::min (innerW, maximumTitleWidth);
    geometry.title = { (float) innerX, (float) innerY, (float) titleW, (float) headerH };

    // The button group takes what the title leaves, up to 97 pixels, and is never below zero since
    // the title is at most innerW wide.
    const auto groupW = std::min (innerW - titleW, maximumButtonGroupWidth);
    const auto groupX = innerX + innerW - groupW;
    // The group splits into up to two 34-pixel slots and a remainder: 97 pixels give 34, 34 and
    // 29, while 50 give 34, 16 and 0. Each button is centred in its slot, so buttons overlap in a
    // narrow group.
    const auto w1 = std::min (groupW, buttonSlotWidth);
    const auto w2 = std::min (groupW - w1, buttonSlotWidth);
    const auto w3 = groupW - w1 - w2;
    const std::array<int, 3> slotStarts { groupX, groupX + w1, groupX + w1 + w2 };
    const std::array<int, 3> slotWidths { w1, w2, w3 };
    const auto half = patternActionButtonSize / 2.0f;
    const auto buttonY = (float) innerY + (float) headerH / 2.0f - half;

    for (size_t k = 0; k < 3; ++k)
        geometry.buttons[k] = { (float) slotStarts[k] + (float) slotWidths[k] / 2.0f - half, buttonY,
                                patternActionButtonSize, patternActionButtonSize };

    // Slot row: minus, the slots, plus, centred under the header.
    const auto gap = std::min (innerH - headerH, headerToSlotsGap);
    const auto slotsY = innerY + headerH + gap;
    const auto remaining = innerH - headerH - gap;
    const auto slotRowH = std::min (remaining, (int) patternSlotSize);

    const auto slots = std::max (slotCount, 0);
    // Counts the slots, the gaps between them and the fixed extra for "-" and "+", only to centre
    // the row.
    const auto totalWidth = (int) patternSlotSize * slots + slotGap * (std::max (slots, 1) - 1) + slotRowExtraWidth;
    const auto rowX = (float) innerX + (float) innerW / 2.0f - (float) totalWidth / 2.0f;
    // "-" and "+" are centred on the slot row's height, which shrinks with the room left.
    const auto stepTargetY = (float) slotsY + (float) slotRowH / 2.0f - patternSlotStepTargetSize / 2.0f;

    geometry.minus = { rowX, stepTargetY, patternSlotStepTargetSize, patternSlotStepTargetSize };
    // "+" sits after every slot step: with 3 slots it starts at rowX + 38 + 150 + 14 = rowX + 202.
    geometry.plus = { rowX + (float) (minusToFirstSlot + slotStep * slots + lastSlotToPlus), stepTargetY,
                      patternSlotStepTargetSize, patternSlotStepTargetSize };

    const auto labelY = (float) (slotsY + slotRowH + std::min (remaining - slotRowH, slotsToLabelsGap));

    for (int i = 0; i < slots; ++i)
    {
        const auto slotX = rowX + (float) (minusToFirstSlot + slotStep * i);
        geometry.slots.push_back ({ slotX, (float) slotsY, patternSlotSize, patternSlotSize });
        // Labels are a fixed 46 × 16, starting 3 pixels left of their slot.
        geometry.labels.push_back ({ slotX - 3.0f, labelY, 46.0f, 16.0f });
    }

    return geometry;
}

bool beatDiffersFromReset (const BeatPattern& pattern, int beatIndex)
{
    // Indices outside the pattern report no difference, so they never get a reset target.
    if (beatIndex < 0 || beatIndex >= (int) pattern.size())
        return false;

    // The reset pattern is built from the beat index, so each beat is compared with its own reset.
    return pattern[(size_t) beatIndex] != createResetBeatPattern (beatIndex);
}

std::vector<PatternHitTarget> computePatternHitTargets (int width, int height, const BeatPattern& pattern)
{
    std::vector<PatternHitTarget> targets;
    const auto beatCount = (int) pattern.size();
    const auto grid = computePatternGrid (width, height, beatCount);

    // Targets other than slots carry slot index −1, and the action is stored as an int.
    const auto add = [&targets] (juce::Rectangle<float> bounds, PatternAction action, int beat, int slot)
    {
        targets.push_back ({ bounds, (int) action, beat, slot });
    };

    for (int beat = 0; beat < beatCount; ++beat)
    {
        const auto slots = slotCountOf (pattern, beat);
        const auto cell = computeBeatCellGeometry (grid, beat, slots);

        // The order for each beat is reset (only when the beat differs from its reset), copy,
        // paste, "-", the slots left to right, then "+"; hit testing and getTargetButtons follow
        // it.
        if (beatDiffersFromReset (pattern, beat))
            add (cell.buttons[0], PatternAction::resetBeat, beat, -1);

        add (cell.buttons[1], PatternAction::copyBeat, beat, -1);
        add (cell.buttons[2], PatternAction::pasteBeat, beat, -1);
        add (cell.minus, PatternAction::removeSlot, beat, -1);

        for (int slot = 0; slot < slots; ++slot)
            add (cell.slots[(size_t) slot], PatternAction::cycleSlot, beat, slot);

        add (cell.plus, PatternAction::addSlot, beat, -1);
    }

    return targets;
}

std::optional<PatternHitTarget> findPatternHitTarget (const std::vector<PatternHitTarget>& targets, juce::Point<float> point)
{
    // Returns the first match, so where bounds overlap the earlier target takes the click; JUCE's
    // contains includes the top and left edges and leaves out the right and bottom.
    for (const auto& target : targets)
        if (target.bounds.contains (point))
            return target;

    return std::nullopt;
}

float slotScaleForVolume (float volumeFraction) noexcept
{
    // Rounds to a whole percent first, so the scale moves in steps of 0.005.
    const auto percent = std::clamp (juce::roundToInt (std::clamp (volumeFraction, 0.0f, 1.0f) * 100.0f), 0, 100);
    // Maps 0 to 100% onto 0.5 to 1.0: 0 gives 0.5, 50 gives 0.75, and a third rounds to 33 and
    // gives 0.665.
    return 0.5f + 0.5f * (float) percent / 100.0f;
}

} // namespace tandrel::ui

/*
 * Checks the pattern editor's geometry as plain numbers: computePatternGrid turns an area and a
 * beat count into columns, rows and cell sizes, computeBeatCellGeometry places one beat's title,
 * three buttons, minus, slots, plus and labels inside its cell, and computePatternHitTargets lists
 * clickable rectangles that findPatternHitTarget searches for a point. slotScaleForVolume and
 * splitEditorRow are checked on their own tables. The expected rectangles are exact, so any change
 * to margins, gaps or rounding shows up here.
 */
#include "ui/EditorLayout.h"
#include "ui/style/EditorRowLayout.h"
#include "ui/pattern/PatternEditorLayout.h"

#include <gtest/gtest.h>

#include <array>

using namespace tandrel::ui;
using tandrel::SubdivisionSound;

namespace
{
    using Rect = juce::Rectangle<float>;

    // Every beat is as createResetBeatPattern makes it, so none of them should offer a reset
    // target.
    tandrel::BeatPattern resetPattern (int beats)
    {
        tandrel::BeatPattern pattern;
        for (int b = 0; b < beats; ++b)
            pattern.push_back (tandrel::createResetBeatPattern (b));
        return pattern;
    }
}

//==============================================================================
TEST (PatternEditorLayout, fourBeatsInTheEditorSitWhereTheNumbersPutThem)
{
    // The editor gives the pattern editor 701 × 296 for three or four beats.
    const auto grid = computePatternGrid (701, 296, 4);
    EXPECT_EQ (grid.columns, 2);
    EXPECT_EQ (grid.rows, 2);
    // Width 701 less 24 on each side leaves 653, halved and truncated to 326; height 296 less 12
    // above and below leaves 272, halved to 136.
    EXPECT_EQ (grid.columnWidth, 326);
    EXPECT_EQ (grid.rowHeight, 136);

    const auto beat0 = computeBeatCellGeometry (grid, 0, 2);
    // The title starts 28 in from the cell's left and the top row 5 below its top; the right-hand
    // button ends 28 short of the cell's right edge at 350.
    EXPECT_EQ (beat0.cell, Rect (24, 12, 326, 136));
    EXPECT_EQ (beat0.title, Rect (52, 17, 120, 29));
    EXPECT_EQ (beat0.buttons[0], Rect (227.5f, 17, 29, 29));
    EXPECT_EQ (beat0.buttons[1], Rect (261.5f, 17, 29, 29));
    EXPECT_EQ (beat0.buttons[2], Rect (293, 17, 29, 29));
    // For two slots the row is 40 × 2 + 10 + 76 = 166 wide, centred on 52 + 135 = 187, so minus
    // starts at 187 − 83 = 104 and sits 8 lower than the 40-high slots to share their centre.
    EXPECT_EQ (beat0.minus, Rect (104, 78, 24, 24));
    ASSERT_EQ (beat0.slots.size(), 2u);
    EXPECT_EQ (beat0.slots[0], Rect (142, 70, 40, 40));
    EXPECT_EQ (beat0.slots[1], Rect (192, 70, 40, 40));
    EXPECT_EQ (beat0.plus, Rect (256, 78, 24, 24));
    EXPECT_EQ (beat0.labels[0], Rect (139, 118, 46, 16));
    EXPECT_EQ (beat0.labels[1], Rect (189, 118, 46, 16));

    // Beat 2 to the right of beat 1, beat 3 under beat 1.
    EXPECT_EQ (computeBeatCellGeometry (grid, 1, 2).cell, Rect (350, 12, 326, 136));
    // The second row starts at 12 + 136 = 148.
    EXPECT_EQ (computeBeatCellGeometry (grid, 2, 2).cell, Rect (24, 148, 326, 136));
    EXPECT_EQ (computeBeatCellGeometry (grid, 3, 2).cell, Rect (350, 148, 326, 136));
}

TEST (PatternEditorLayout, beatCountsSpreadOverOneTwoOrFourColumns)
{
    struct Case { int beats; int height; int columns; int rows; int columnWidth; int rowHeight; bool compact; };
    const Case table[] {
        { 1, 156, 1, 1, 653, 132, false },    // one beat fills the width
        { 2, 156, 2, 1, 326, 132, false },
        { 3, 296, 2, 2, 326, 136, false },
        { 5, 436, 2, 3, 326, 137, false },
        { 6, 436, 2, 3, 326, 137, false },
        { 7, 208, 4, 2, 163, 92, true },      // beyond six: compact cells, four to a row
        { 8, 208, 4, 2, 163, 92, true },
        { 12, 304, 4, 3, 163, 93, true },
        { 16, 400, 4, 4, 163, 94, true },
        { 0, 64, 1, 0, 653, 40, false },
    };

    for (const auto& c : table)
    {
        SCOPED_TRACE (c.beats);
        const auto grid = computePatternGrid (701, c.height, c.beats);
        EXPECT_EQ (grid.columns, c.columns);
        EXPECT_EQ (grid.rows, c.rows);
        EXPECT_EQ (grid.columnWidth, c.columnWidth);
        EXPECT_EQ (grid.rowHeight, c.rowHeight);
        EXPECT_EQ (grid.compact, c.compact);
    }

    // The sixth beat sits bottom right; a single beat's row is centred in the whole width.
    EXPECT_EQ (computeBeatCellGeometry (computePatternGrid (701, 436, 6), 5, 1).cell, Rect (350, 286, 326, 137));
    const auto single = computeBeatCellGeometry (computePatternGrid (701, 156, 1), 0, 4);
    // Four slots make a 266-wide row, centred on the 597-wide content that starts 28 into the
    // single 653-wide cell.
    EXPECT_FLOAT_EQ (single.minus.getX() + 266.0f / 2.0f, 24.0f + 28.0f + 597.0f / 2.0f);
}

TEST (PatternEditorLayout, sixteenBeatsSitInCompactCellsWhereTheNumbersPutThem)
{
    // The editor gives the pattern editor 701 × 400 for thirteen to sixteen beats.
    const auto grid = computePatternGrid (701, 400, 16);
    const auto beat0 = computeBeatCellGeometry (grid, 0, 4);

    // Compact cells are 653 / 4 = 163 wide and (400 − 24) / 4 = 94 high.
    EXPECT_EQ (beat0.cell, Rect (24, 12, 163, 94));
    EXPECT_EQ (beat0.title, Rect (32, 17, 22, 22));
    EXPECT_EQ (beat0.buttons[0], Rect (56, 17, 22, 22));
    EXPECT_EQ (beat0.buttons[1], Rect (81, 17, 22, 22));
    EXPECT_EQ (beat0.buttons[2], Rect (106, 17, 22, 22));
    // In compact cells minus and plus join the title and buttons in one top row, ending at 179, 8
    // short of the cell's right edge.
    EXPECT_EQ (beat0.minus, Rect (132, 17, 22, 22));
    EXPECT_EQ (beat0.plus, Rect (157, 17, 22, 22));
    ASSERT_EQ (beat0.slots.size(), 4u);
    EXPECT_EQ (beat0.slots[0], Rect (40.5f, 49, 28, 28));
    // Four 28-wide slots 34 apart span 40.5 to 170.5, centred on the cell's centre at 24 + 163 / 2
    // = 105.5.
    EXPECT_EQ (beat0.slots[3], Rect (142.5f, 49, 28, 28));
    EXPECT_EQ (beat0.labels[0], Rect (37.5f, 81, 34, 14));

    // Beat 5 starts the second row, beat 16 ends the fourth.
    EXPECT_EQ (computeBeatCellGeometry (grid, 4, 1).cell, Rect (24, 106, 163, 94));
    // The last beat sits in column 3 and row 3: x 24 + 3 × 163 = 513, y 12 + 3 × 94 = 294.
    EXPECT_EQ (computeBeatCellGeometry (grid, 15, 1).cell, Rect (513, 294, 163, 94));
}

TEST (PatternEditorLayout, everyControlOfALongBarKeepsItsSizeInsideItsOwnCellAndNoTwoOverlap)
{
    // Covers every beat count that uses compact cells, up to the largest pattern allowed.
    for (int beats = tandrel::ui::mostBeatsInFullSizeCells + 1; beats <= tandrel::maxPatternBeats; ++beats)
    {
        SCOPED_TRACE (beats);

        // One to four slots, beat after beat, none of them as reset makes them.
        tandrel::BeatPattern pattern;
        for (int b = 0; b < beats; ++b)
            pattern.push_back (std::vector<SubdivisionSound> ((size_t) (b % 4 + 1), SubdivisionSound::ghost));

        // Uses the height the editor would give the pattern editor for this many beats.
        const auto height = requiredEditorHeight (true, beats) - emptyPatternEditorHeight;
        const auto grid = computePatternGrid (701, height, beats);
        const auto targets = computePatternHitTargets (701, height, pattern);

        // Every beat keeps all its controls: a target per slot and one of each button.
        std::vector<std::array<int, 6>> perBeat ((size_t) beats);
        for (const auto& target : targets)
            ++perBeat[(size_t) target.beatIndex][(size_t) target.action];

        // Index 0 must equal the beat's slot count and every other action must appear once, reset
        // included.
        for (int b = 0; b < beats; ++b)
            EXPECT_EQ (perBeat[(size_t) b], (std::array<int, 6> { b % 4 + 1, 1, 1, 1, 1, 1 })) << b;

        for (size_t i = 0; i < targets.size(); ++i)
        {
            const auto& target = targets[i];
            SCOPED_TRACE (i);
            const auto cell = computeBeatCellGeometry (grid, target.beatIndex, (int) pattern[(size_t) target.beatIndex].size());
            // Slot targets must be exactly compactPatternSlotSize square and every other target
            // compactPatternButtonSize square.
            const auto size = target.action == (int) PatternAction::cycleSlot ? compactPatternSlotSize : compactPatternButtonSize;

            EXPECT_EQ (target.bounds.getWidth(), size);
            EXPECT_EQ (target.bounds.getHeight(), size);
            EXPECT_TRUE (cell.cell.contains (target.bounds));

            // Compares every pair of targets, not just neighbours.
            for (size_t j = i + 1; j < targets.size(); ++j)
                EXPECT_FALSE (target.bounds.intersects (targets[j].bounds)) << "and " << j;
        }

        // The labels stay inside their cells too.
        for (int b = 0; b < beats; ++b)
        {
            const auto cell = computeBeatCellGeometry (grid, b, (int) pattern[(size_t) b].size());
            // Labels are not hit targets, so their containment is checked separately.
            for (const auto& label : cell.labels)
                EXPECT_TRUE (cell.cell.contains (label)) << b;
        }
    }
}

TEST (PatternEditorLayout, slotRowsWidenByFiftyPixelsASlotAndThePlusTrailsTheLastSlot)
{
    const auto grid = computePatternGrid (701, 296, 4);

    for (int slots = 1; slots <= 4; ++slots)
    {
        SCOPED_TRACE (slots);
        const auto cell = computeBeatCellGeometry (grid, 0, slots);
        const auto totalWidth = 40.0f * (float) slots + 10.0f * (float) (slots - 1) + 76.0f;

        EXPECT_FLOAT_EQ (cell.minus.getX(), 52.0f + 135.0f - totalWidth / 2.0f);
        EXPECT_FLOAT_EQ (cell.slots.front().getX() - cell.minus.getX(), 38.0f);
        EXPECT_FLOAT_EQ (cell.plus.getX() - cell.slots.back().getRight(), 24.0f);
        EXPECT_FLOAT_EQ (cell.plus.getY(), cell.minus.getY());
    }
}

TEST (PatternEditorLayout, aCrampedCellShrinksItsPartsButNeverInvertsThem)
{
    // 60 × 30 leaves content of 60 − 48 = 12 by 30 − 24 = 6; the title may shrink to zero but
    // never below it, while the buttons keep their 29.
    const auto grid = computePatternGrid (60, 30, 4);
    EXPECT_EQ (grid.contentWidth, 12);
    EXPECT_EQ (grid.contentHeight, 6);

    const auto cell = computeBeatCellGeometry (grid, 3, 2);
    EXPECT_GE (cell.title.getWidth(), 0.0f);
    EXPECT_GE (cell.title.getHeight(), 0.0f);
    EXPECT_FLOAT_EQ (cell.buttons[0].getWidth(), 29.0f);
}

TEST (PatternEditorLayout, hitTargetsComeBeatByBeatAndOfferResetOnlyWhereItChangesSomething)
{
    auto pattern = resetPattern (2);
    // Beat 1 differs from its reset form and has three slots, so only it gains a reset target,
    // which comes first in its run of targets.
    pattern[1] = { SubdivisionSound::off, SubdivisionSound::accent, SubdivisionSound::ghost };

    const auto targets = computePatternHitTargets (701, 156, pattern);

    const std::vector<std::pair<PatternAction, int>> expected {
        { PatternAction::copyBeat, -1 }, { PatternAction::pasteBeat, -1 }, { PatternAction::removeSlot, -1 },
        { PatternAction::cycleSlot, 0 }, { PatternAction::cycleSlot, 1 }, { PatternAction::addSlot, -1 },
        { PatternAction::resetBeat, -1 }, { PatternAction::copyBeat, -1 }, { PatternAction::pasteBeat, -1 },
        { PatternAction::removeSlot, -1 }, { PatternAction::cycleSlot, 0 }, { PatternAction::cycleSlot, 1 },
        { PatternAction::cycleSlot, 2 }, { PatternAction::addSlot, -1 },
    };

    ASSERT_EQ (targets.size(), expected.size());

    for (size_t i = 0; i < targets.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (targets[i].action, (int) expected[i].first);
        EXPECT_EQ (targets[i].slotIndex, expected[i].second);
        // Beat 0 contributes six targets, so the first six belong to it and the other eight to
        // beat 1.
        EXPECT_EQ (targets[i].beatIndex, i < 6 ? 0 : 1);
    }

    // An empty pattern yields no targets.
    EXPECT_TRUE (computePatternHitTargets (701, 296, {}).empty());
}

TEST (PatternEditorLayout, aPointHitsTheFirstTargetThatHoldsItRightAndBottomEdgesExcluded)
{
    // The two squares overlap from 20 to 30 on both axes, which the cases below use to check
    // ordering and edges.
    const std::vector<PatternHitTarget> targets {
        { Rect (10, 10, 20, 20), (int) PatternAction::copyBeat, 0, -1 },
        { Rect (20, 20, 20, 20), (int) PatternAction::cycleSlot, 1, 2 },
    };

    struct Case { juce::Point<float> at; int expectedIndex; };
    const Case table[] {
        { { 10.0f, 10.0f }, 0 },   // left and top edges count
        { { 25.0f, 25.0f }, 0 },   // where they overlap, the first wins
        { { 30.0f, 30.0f }, 1 },   // the first's right and bottom edges do not count
        { { 39.9f, 39.9f }, 1 },
        { { 40.0f, 25.0f }, -1 },
        { { 9.9f, 15.0f }, -1 },
    };

    for (const auto& c : table)
    {
        SCOPED_TRACE (c.at.toString());
        const auto hit = findPatternHitTarget (targets, c.at);
        // The two bounds differ, so comparing them shows which target was returned.
        ASSERT_EQ (hit.has_value(), c.expectedIndex >= 0);
        if (hit.has_value())
        {
            EXPECT_EQ (hit->bounds, targets[(size_t) c.expectedIndex].bounds);
        }
    }
}

TEST (PatternEditorLayout, circlesShrinkToHalfSizeAsTheirRoleFadesOut)
{
    struct Case { float fraction; float scale; };
    // The table follows 0.5 + 0.5 × fraction with the fraction clamped to 0..1 and rounded to a
    // hundredth: 0.3 gives 0.65, 0.006 becomes 0.01 and gives 0.505, and 0.004 becomes 0 and stays
    // at 0.5.
    const Case table[] { { 0.0f, 0.5f }, { 0.3f, 0.65f }, { 1.0f, 1.0f }, { 1.7f, 1.0f }, { -0.2f, 0.5f },
                         { 0.004f, 0.5f }, { 0.006f, 0.505f } };

    for (const auto& c : table)
        EXPECT_FLOAT_EQ (slotScaleForVolume (c.fraction), c.scale) << c.fraction;
}

//==============================================================================
TEST (EditorRowLayout, rowsSplitIntoTwoColumnsWithASixthOfTheWidthBetween)
{
    struct Case { int width; int left; int gap; bool overflow; };
    // At 701 a sixth is 116 and (701 − 116) / 2 = 292; at 460 that would leave 192, so the left
    // column stays 214 and the gap takes the remaining 32; at 300 the right column keeps 214, the
    // left gets 86 and there is no gap. Overflow is flagged at a 12-pixel gap but not at 24.
    const Case table[] {
        { 701, 292, 116, false },
        { 460, 214, 32, false },
        { 452, 214, 24, false },
        { 440, 214, 12, true },
        { 300, 86, 0, true },
        { 214, 0, 0, true },
        { 0, 0, 0, true },
    };

    for (const auto& c : table)
    {
        SCOPED_TRACE (c.width);
        const auto split = splitEditorRow (c.width);
        EXPECT_EQ (split.left, c.left);
        EXPECT_EQ (split.gap, c.gap);
        EXPECT_EQ (split.overflow, c.overflow);
    }
}

#include "ui/EditorLayout.h"

#include <gtest/gtest.h>

using namespace tandrel::ui;

namespace
{
    juce::Rectangle<int> rect (int x, int y, int w, int h) { return { x, y, w, h }; }
}

TEST (EditorLayout, targetHeightFollowsWhatTheWindowShows)
{
    struct Case { bool form; bool expanded; int beats; int height; };
    const Case cases[] {
        { false, false, 4, 344 },   // collapsed, whatever the pattern
        { false, false, 0, 344 },
        { false, true,  0, 352 },   // expanded over an empty pattern
        { false, true,  1, 508 },   // one column, one row
        { false, true,  2, 508 },
        { false, true,  3, 648 },
        { false, true,  4, 648 },
        { false, true,  5, 788 },
        { false, true,  6, 788 },
        { true,  true,  6, 500 },   // the form decides alone
        { true,  false, 4, 500 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (targetEditorHeight (c.form, c.expanded, c.beats), c.height)
            << "form " << c.form << " expanded " << c.expanded << " beats " << c.beats;
}

TEST (EditorLayout, childrenAtTheTargetHeights)
{
    const auto collapsed = computeEditorBounds (749, 344, false);
    EXPECT_EQ (collapsed.firstRow, rect (24, 20, 701, 210));
    EXPECT_EQ (collapsed.secondRow, rect (24, 240, 701, 56));
    EXPECT_EQ (collapsed.statusFooter, rect (24, 302, 701, 22));
    EXPECT_TRUE (collapsed.patternEditor.isEmpty());

    for (const auto height : { 508, 648, 788 })
    {
        const auto expanded = computeEditorBounds (749, height, true);
        EXPECT_EQ (expanded.firstRow, rect (24, 20, 701, 210)) << height;
        EXPECT_EQ (expanded.secondRow, rect (24, 240, 701, 56)) << height;
        EXPECT_EQ (expanded.patternEditor, rect (24, 304, 701, height - 352)) << height;
        EXPECT_EQ (expanded.statusFooter, rect (24, height - 42, 701, 22)) << height;
    }

    // 4 beats: the grid gets 16 + 140 × 2.
    EXPECT_EQ (computeEditorBounds (749, 648, true).patternEditor.getHeight(), 296);
}

TEST (EditorLayout, aTooSmallWindowCutsStripsShortButNeverNegative)
{
    const auto squeezed = computeEditorBounds (749, 300, false);
    EXPECT_EQ (squeezed.statusFooter, rect (24, 258, 701, 22));
    EXPECT_EQ (squeezed.firstRow, rect (24, 20, 701, 210));
    EXPECT_EQ (squeezed.secondRow, rect (24, 240, 701, 12));

    const auto tiny = computeEditorBounds (30, 25, true);
    for (const auto& r : { tiny.firstRow, tiny.secondRow, tiny.patternEditor, tiny.statusFooter })
    {
        EXPECT_GE (r.getWidth(), 0);
        EXPECT_GE (r.getHeight(), 0);
    }
}

TEST (EditorLayout, requiredHeightNamesWhatTheOverflowCheckCompares)
{
    EXPECT_EQ (requiredEditorHeight (false, 6), 344);
    EXPECT_EQ (requiredEditorHeight (true, 0), 352);
    EXPECT_EQ (requiredEditorHeight (true, 6), 788);
}

TEST (EditorLayout, rowSplitKeepsEachPanelAtLeast214)
{
    struct Case { int width; juce::Rectangle<int> left; juce::Rectangle<int> right; bool overflows; };
    const Case cases[] {
        { 701, rect (0, 0, 292, 210), rect (408, 0, 293, 210), false },  // the editor's row
        { 460, rect (0, 0, 214, 210), rect (246, 0, 214, 210), false },  // gap shrinks to 32
        { 452, rect (0, 0, 214, 210), rect (238, 0, 214, 210), false },  // the narrowest that fits
        { 440, rect (0, 0, 214, 210), rect (226, 0, 214, 210), true },   // gap of 12
        { 428, rect (0, 0, 214, 210), rect (214, 0, 214, 210), true },   // no gap left
        { 300, rect (0, 0, 86, 210),  rect (86, 0, 214, 210), true },    // the left panel gives way
        { 200, rect (0, 0, 0, 210),   rect (0, 0, 200, 210), true },
        { 0,   rect (0, 0, 0, 210),   rect (0, 0, 0, 210), true },
    };

    for (const auto& c : cases)
    {
        const auto split = splitRow (c.width, 210);
        EXPECT_EQ (split.left, c.left) << c.width;
        EXPECT_EQ (split.right, c.right) << c.width;
        EXPECT_EQ (split.overflows, c.overflows) << c.width;
    }
}

TEST (EditorLayout, footerFromTheRight)
{
    const auto withoutUpdate = computeFooterBounds (701, 22, false);
    EXPECT_EQ (withoutUpdate.feedbackButton, rect (617, 0, 84, 22));
    EXPECT_TRUE (withoutUpdate.updateButton.isEmpty());
    EXPECT_EQ (withoutUpdate.statusLabel, rect (0, 0, 601, 22));

    const auto withUpdate = computeFooterBounds (701, 22, true);
    EXPECT_EQ (withUpdate.feedbackButton, rect (617, 0, 84, 22));
    EXPECT_EQ (withUpdate.updateButton, rect (533, 0, 76, 22));
    EXPECT_EQ (withUpdate.statusLabel, rect (0, 0, 525, 22));

    const auto narrow = computeFooterBounds (60, 22, true);
    EXPECT_EQ (narrow.feedbackButton, rect (0, 0, 60, 22));
    EXPECT_EQ (narrow.statusLabel.getWidth(), 0);
}

TEST (EditorLayout, textsOfTheDiagnosticLines)
{
    EXPECT_EQ (rectangleToString ({ 10, 20, 30, 40 }), "[10,20 30x40]");
    EXPECT_EQ (rectangleToString ({ -5, 0, 0, 7 }), "[-5,0 0x7]");
    EXPECT_EQ (editorOverflowLine (344, 300),
               "Tandrel layout overflow: required 344px but only 300px available inside the current editor budget");
    EXPECT_EQ (firstRowOverflowLine (440),
               "TandrelFirstRow layout overflow: available 440px, minimum required 452px, mode=overflow");
}

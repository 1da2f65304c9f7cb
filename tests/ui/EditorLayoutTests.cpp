/*
 * Checks the editor's pure layout functions and its diagnostic-line output. The height and bounds
 * cases pin exact pixel values, so a change to any margin, gap or row size in the layout must be
 * matched here. The diagnostic tests set the TANDREL_DEBUG_OUTPUT variable for one scope, capture
 * standard error by swapping std::cerr's buffer, and install a line sink for part of the run, to
 * show which route each line takes.
 */
#include "ui/DiagnosticLines.h"
#include "ui/EditorLayout.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

using namespace tandrel::ui;

namespace
{
    juce::Rectangle<int> rect (int x, int y, int w, int h) { return { x, y, w, h }; }
}

TEST (EditorLayout, targetHeightFollowsWhatTheWindowShows)
{
    struct Case { bool form; bool expanded; int beats; int height; };
    // Expanded heights are 352 plus 16 plus rows: up to six beats the rows hold two beats at 140
    // pixels each, so 5 beats is 3 rows and 352 + 16 + 420 = 788; above six the rows hold four at
    // 96, so 7 beats is 2 rows and 352 + 16 + 192 = 560.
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
        { false, true,  7, 560 },   // beyond six beats: compact rows of four, 96 pixels each
        { false, true,  8, 560 },
        { false, true,  9, 656 },
        { false, true, 12, 656 },
        { false, true, 13, 752 },
        { false, true, 16, 752 },   // sixteen beats stay below six beats' 788
        { true,  true, 16, 500 },
        { true,  true,  6, 500 },   // the form decides alone
        { true,  false, 4, 500 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (targetEditorHeight (c.form, c.expanded, c.beats), c.height)
            << "form " << c.form << " expanded " << c.expanded << " beats " << c.beats;
}

TEST (EditorLayout, childrenAtTheTargetHeights)
{
    // A 749-wide window leaves 701 inside two 24-pixel margins; the footer sits 42 above the
    // bottom (22 tall plus a 20-pixel margin), so 344 puts it at 302.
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
        // The pattern editor starts 8 below the second row's bottom at 296 and takes everything
        // above the 344 of fixed parts plus that gap.
        EXPECT_EQ (expanded.patternEditor, rect (24, 304, 701, height - 352)) << height;
        EXPECT_EQ (expanded.statusFooter, rect (24, height - 42, 701, 22)) << height;
    }

    // 4 beats: the grid gets 16 + 140 × 2.
    EXPECT_EQ (computeEditorBounds (749, 648, true).patternEditor.getHeight(), 296);
}

TEST (EditorLayout, aTooSmallWindowCutsStripsShortButNeverNegative)
{
    // At 300 the footer stays pinned at 300 - 42 = 258, the first row keeps its 210, and only the
    // second row shrinks, to 258 - 6 - 240 = 12.
    const auto squeezed = computeEditorBounds (749, 300, false);
    EXPECT_EQ (squeezed.statusFooter, rect (24, 258, 701, 22));
    EXPECT_EQ (squeezed.firstRow, rect (24, 20, 701, 210));
    EXPECT_EQ (squeezed.secondRow, rect (24, 240, 701, 12));

    // Margins alone exceed 30 pixels here, so this case shows that the sizes are clamped at zero
    // instead of going negative.
    const auto tiny = computeEditorBounds (30, 25, true);
    for (const auto& r : { tiny.firstRow, tiny.secondRow, tiny.patternEditor, tiny.statusFooter })
    {
        EXPECT_GE (r.getWidth(), 0);
        EXPECT_GE (r.getHeight(), 0);
    }
}

TEST (EditorLayout, requiredHeightNamesWhatTheOverflowCheckCompares)
{
    // These match targetEditorHeight with no form shown, for the same expanded state and beat
    // count.
    EXPECT_EQ (requiredEditorHeight (false, 6), 344);
    EXPECT_EQ (requiredEditorHeight (true, 0), 352);
    EXPECT_EQ (requiredEditorHeight (true, 6), 788);
}

TEST (EditorLayout, footerFromTheRight)
{
    // Laid out from the right edge: the feedback button spans 617 to 701, the scale selector ends
    // 16 short of it, and the status label keeps what is left minus an 8-pixel gap.
    const auto withoutUpdate = computeFooterBounds (701, 22, false);
    EXPECT_EQ (withoutUpdate.feedbackButton, rect (617, 0, 84, 22));
    EXPECT_TRUE (withoutUpdate.updateButton.isEmpty());
    EXPECT_EQ (withoutUpdate.scaleSelector, rect (517, 0, 84, 22));
    EXPECT_EQ (withoutUpdate.statusLabel, rect (0, 0, 509, 22));

    // The 76-wide update button goes 8 left of the feedback button and pushes the scale selector
    // and label left by exactly 76.
    const auto withUpdate = computeFooterBounds (701, 22, true);
    EXPECT_EQ (withUpdate.feedbackButton, rect (617, 0, 84, 22));
    EXPECT_EQ (withUpdate.updateButton, rect (533, 0, 76, 22));
    EXPECT_EQ (withUpdate.scaleSelector, rect (441, 0, 84, 22));
    EXPECT_EQ (withUpdate.statusLabel, rect (0, 0, 433, 22));

    // Too narrow for everything: the feedback button takes the whole width and the label is left
    // with zero.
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

namespace
{
    // Sets TANDREL_DEBUG_OUTPUT (nullptr: unsets it) for one scope, and puts back what was there.
    class ScopedDebugOutputVariable
    {
    public:
        // Saves any current value before changing it, so the destructor can restore it; a null
        // value unsets the variable.
        explicit ScopedDebugOutputVariable (const char* value)
        {
            if (const auto* const current = std::getenv (name))
                previous = current;

            if (value != nullptr)
                ::setenv (name, value, 1);
            else
                ::unsetenv (name);
        }

        // Unsets the variable when nothing was saved, so a test that began with it unset ends that
        // way too.
        ~ScopedDebugOutputVariable()
        {
            if (previous)
                ::setenv (name, previous->c_str(), 1);
            else
                ::unsetenv (name);
        }

    private:
        static constexpr const char* name = "TANDREL_DEBUG_OUTPUT";
        std::optional<std::string> previous;
    };

    // Writes three lines, the second while a sink is installed; returns what reached standard error.
    std::string standardErrorOfThreeLines (juce::StringArray& captured)
    {
        std::ostringstream standardError;
        // Standard error must be given back its own buffer before returning, or std::cerr would
        // keep writing into the destroyed local stream.
        auto* const previousBuffer = std::cerr.rdbuf (standardError.rdbuf());

        writeDiagnosticLine ("Tandrel layout overflow: first");

        // setDiagnosticLineSink hands back the sink it replaces; putting that back right after the
        // second line sends the third one down the default path again.
        auto previousSink = setDiagnosticLineSink ([&captured] (const juce::String& line) { captured.add (line); });
        writeDiagnosticLine ("Tandrel editor metrics: second");
        setDiagnosticLineSink (std::move (previousSink));

        writeDiagnosticLine ("third");
        std::cerr.rdbuf (previousBuffer);
        return standardError.str();
    }
}

TEST (DiagnosticLines, goToStandardErrorOneFlushedLineEachOnlyWhenAskedForUnlessASinkIsInstalled)
{
    struct Case { const char* variable; bool printed; };
    // Unset, empty and "0" all count as not asked for; any other value shown here turns printing
    // on.
    for (const auto& c : { Case { nullptr, false }, Case { "", false }, Case { "0", false },
                           Case { "1", true }, Case { "yes", true } })
    {
        SCOPED_TRACE (c.variable != nullptr ? c.variable : "(unset)");
        const ScopedDebugOutputVariable variable (c.variable);
        EXPECT_EQ (debugOutputRequested(), c.printed);

        juce::StringArray captured;
        // Each printed line ends with a newline, and the line written while the sink was installed
        // never reaches standard error.
        EXPECT_EQ (standardErrorOfThreeLines (captured), c.printed ? "Tandrel layout overflow: first\nthird\n" : "");

        // A sink gets every line whatever the environment says.
        ASSERT_EQ (captured.size(), 1);
        EXPECT_EQ (captured[0], "Tandrel editor metrics: second");
    }
}

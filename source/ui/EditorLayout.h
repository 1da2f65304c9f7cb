#pragma once

#include <juce_graphics/juce_graphics.h>

//==============================================================================
/** The editor window's sizes and where its rows, pattern grid and footer sit. */
namespace tandrel::ui
{

inline constexpr int editorWidth = 749;
/** 20 + 210 + 10 + 56 + 6 + 22 + 20: the rows and the footer, nothing else. */
inline constexpr int collapsedEditorHeight = 344;
/** Expanded over a pattern with no beats: only the pattern editor's own margins. */
inline constexpr int emptyPatternEditorHeight = 352;
inline constexpr int feedbackEditorHeight = 500;
inline constexpr int expandedEditorBaseHeight = 368;
/** A row of full-size beat cells, and a row of compact ones (bars of more than six beats). */
inline constexpr int patternRowHeight = 140;
inline constexpr int compactPatternRowHeight = 96;

/** The height the editor needs to show everything it shows now, without the feedback form. */
int requiredEditorHeight (bool patternEditorVisible, int beats) noexcept;

/** The height the expanded editor needs when its pattern takes compact cells, four beats to a row
    (as it does in a window held too low for full-size cells). */
int compactExpandedEditorHeight (int beats) noexcept;

/** The height the editor asks for: the form's when it is open, else requiredEditorHeight. */
int targetEditorHeight (bool feedbackFormVisible, bool patternEditorVisible, int beats) noexcept;

/** The editor's children outside the feedback form. */
struct EditorBounds
{
    juce::Rectangle<int> firstRow;
    juce::Rectangle<int> secondRow;
    /** Empty while the pattern editor is collapsed. */
    juce::Rectangle<int> patternEditor;
    juce::Rectangle<int> statusFooter;
};

/** The column inside the editor's margins, cut from the top and bottom; never negative. */
EditorBounds computeEditorBounds (int width, int height, bool patternEditorVisible) noexcept;

//==============================================================================
/** The status footer's pieces, from the right: feedback button, gap, update button, gap, label. */
struct FooterBounds
{
    juce::Rectangle<int> feedbackButton;
    juce::Rectangle<int> updateButton;
    /** The window size menu, left of the buttons. */
    juce::Rectangle<int> scaleSelector;
    juce::Rectangle<int> statusLabel;
};

FooterBounds computeFooterBounds (int width, int height, bool updateButtonVisible) noexcept;

//==============================================================================
/** "[x,y wxh]", as the metrics line writes rectangles. */
juce::String rectangleToString (juce::Rectangle<int>);

/** The editor's line for a host-imposed height below what it needs. */
juce::String editorOverflowLine (int requiredHeight, int availableHeight);

/** The first row's line for a width below its minimum. */
juce::String firstRowOverflowLine (int availableWidth);

} // namespace tandrel::ui

#pragma once

//==============================================================================
/**
    How the editor's rows split their width into a left and a right column: each column needs
    214 pixels, the gap between them is a sixth of the width (at least 24), and spare width is
    shared evenly. The first and the second row use the same split, so their columns line up.
*/
namespace tandrel::ui
{

struct EditorRowSplit
{
    /** Width of the left column; the right column starts at left + gap and takes the rest. */
    int left = 0;
    int gap = 0;
    /** True when the row is narrower than the 452 pixels two columns and the smallest gap need. */
    bool overflow = false;
};

inline constexpr int editorRowColumnMinimum = 214;
inline constexpr int editorRowMinimumWidth = 452;

EditorRowSplit splitEditorRow (int width) noexcept;

} // namespace tandrel::ui

/*
 * Splits a row width into a left column and a gap, giving each column at least 214 pixels and
 * shrinking the gap before the columns: width 600 gives gap 100, spare 172, left 250.
 */
#include "ui/style/EditorRowLayout.h"

#include <algorithm>

namespace tandrel::ui
{

EditorRowSplit splitEditorRow (int width) noexcept
{
    EditorRowSplit split;
    auto gap = std::max (width / 6, 24);
    const auto spare = width - 2 * editorRowColumnMinimum;
    int left = 0;

    if (spare >= gap)
    {
        left = editorRowColumnMinimum + (spare - gap) / 2;
    }
    else if (width >= editorRowMinimumWidth)
    {
        left = editorRowColumnMinimum;
        gap = spare;
    }
    else
    {
        gap = std::max (spare, 0);
        // Below 452 the right column keeps its 214 and the left takes what is left: width 300
        // gives left 86 and gap 0.
        left = width - gap >= editorRowColumnMinimum + 1 ? width - gap - editorRowColumnMinimum : 0;
        split.overflow = true;
    }

    split.left = std::clamp (left, 0, std::max (width, 0));
    split.gap = std::clamp (gap, 0, std::max (width - split.left, 0));
    return split;
}

} // namespace tandrel::ui

/*
 * Snaps a percentage to the closest offered editor size; the strict comparison keeps the earlier,
 * smaller entry on a tie, so 112.5 gives 100.
 */
#include "ui/style/EditorScale.h"

#include <cmath>
#include <cstdlib>

namespace tandrel::ui
{

int nearestEditorScalePercent (double percent) noexcept
{
    if (! std::isfinite (percent))
        return defaultEditorScalePercent;

    auto nearest = editorScalePercents.front();

    for (const auto offered : editorScalePercents)
        if (std::abs ((double) offered - percent) < std::abs ((double) nearest - percent))
            nearest = offered;

    return nearest;
}

} // namespace tandrel::ui

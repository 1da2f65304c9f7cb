#pragma once

#include <array>

//==============================================================================
/** The sizes the editor offers, as percentages of its natural size. */
namespace tandrel::ui
{

inline constexpr std::array<int, 6> editorScalePercents { 75, 100, 125, 150, 175, 200 };
inline constexpr int defaultEditorScalePercent = 100;

/** The offered size nearest to a stored or requested percentage; 100 for anything that is not
    a finite number, so a damaged settings file never opens a window of an absurd size. */
int nearestEditorScalePercent (double percent) noexcept;

} // namespace tandrel::ui

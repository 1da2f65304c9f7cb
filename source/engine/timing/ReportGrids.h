#pragma once

#include "engine/timing/ClickScheduling.h"

#include <cmath>

namespace tandrel::reportgrids
{

// The grids hosts round or truncate their positions to, in quarter notes, coarsest first. A grid further
// down holds a grid above it only where the step divides (1/384 lies on 1/1920, not on 1/960).
inline constexpr double steps[] = { scheduling::coarsestReportStepPpq, 1.0 / 384.0, 1.0 / 480.0, 1.0 / 960.0, 1.0 / 1920.0 };
inline constexpr int count = (int) (sizeof (steps) / sizeof (steps[0]));

// How far from a grid line a report may lie and still be on it, in steps of the grid: a position that
// reached us as a 32-bit float (LV2's time:barBeat) carries a few millionths of a beat.
inline constexpr double onGridTolerance = 0.01;

inline bool liesOnGrid (double ppq, double step) noexcept
{
    const auto ticks = ppq / step;
    return std::abs (ticks) < 1.0e12 && std::abs (ticks - std::round (ticks)) <= onGridTolerance;
}

/** Whether every line of the coarser grid lies on the finer one. */
inline bool gridHolds (int finer, int coarser) noexcept
{
    const auto ratio = steps[coarser] / steps[finer];
    return std::abs (ratio - std::round (ratio)) < 1.0e-9;
}

/** The coarsest grid that holds the grid every earlier report lay on (-1: none) and this report; -1 when none does. */
inline int narrowGrid (int grid, double reportedPpq) noexcept
{
    if (grid < 0)
        return -1;

    for (int finer = grid; finer < count; ++finer)
        if (gridHolds (finer, grid) && liesOnGrid (reportedPpq, steps[finer]))
            return finer;

    return -1;
}

} // namespace tandrel::reportgrids

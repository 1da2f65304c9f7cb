#pragma once

#include <cstdint>

namespace tandrel
{

/** The number a musician reads for a bar, counted as a DAW's ruler counts: bar 1 is the first bar
    of the music, and the count-in's bars before it are 0, -1, -2 ... from the last one back.
    barIndex counts every bar played from 0, the count-in's first. The renderer's click list and
    the Standalone's beat display both number bars by this rule. */
constexpr int64_t barNumberAfterCountIn (int64_t barIndex, int countInBars) noexcept
{
    return barIndex - countInBars + 1;
}

} // namespace tandrel

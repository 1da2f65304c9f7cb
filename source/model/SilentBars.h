#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tandrel
{

/**
    Silent bars for practice: play some bars, then leave some silent while the count goes on, over
    and over, so that the player keeps the time alone and meets the click again.

    Bars count from 0, the first bar after the count-in; the count-in (negative bars) always plays.
*/
struct SilentBars
{
    static constexpr int minimumBars = 1;
    static constexpr int maximumBars = 16;

    int playedBars = 4;
    int silentBars = 4;

    /** Whether a bar (0 is the first after the count-in) is silent. Only for valid numbers. */
    constexpr bool isSilent (int64_t barIndex) const noexcept
    {
        return barIndex >= 0 && barIndex % (int64_t) (playedBars + silentBars) >= playedBars;
    }

    /** Why these numbers make no cycle, as one sentence, or nothing when they do. */
    std::optional<std::string> findProblem() const;

    bool isValid() const { return ! findProblem().has_value(); }

    bool operator== (const SilentBars& other) const noexcept { return playedBars == other.playedBars && silentBars == other.silentBars; }
    bool operator!= (const SilentBars& other) const noexcept { return ! (*this == other); }
};

} // namespace tandrel

/*
 * Checks that a silent-bars setting forms a playable cycle, and explains why when it does not.
 */
#include "model/SilentBars.h"

namespace tandrel
{

std::optional<std::string> SilentBars::findProblem() const
{
    const auto inRange = [] (int bars) { return bars >= minimumBars && bars <= maximumBars; };

    // Both counts share one range, so 4 played with 0 silent fails.
    if (! inRange (playedBars) || ! inRange (silentBars))
        return "Played and silent bars must each be " + std::to_string (minimumBars) + " to " + std::to_string (maximumBars) + ".";

    return std::nullopt;
}

} // namespace tandrel

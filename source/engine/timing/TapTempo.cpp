#include "engine/timing/TapTempo.h"

#include <cmath>

namespace tandrel
{

std::optional<double> TapTempo::tap (double timeSeconds) noexcept
{
    if (! std::isfinite (timeSeconds))
        return std::nullopt;

    if (numTaps > 0)
    {
        const auto sinceLast = timeSeconds - taps[(size_t) numTaps - 1];

        // A pause starts a new count; so does a clock that went back or a repeated event at the same time.
        if (sinceLast > resetAfterSeconds || ! (sinceLast > 0.0))
            numTaps = 0;
    }

    if (numTaps == (int) taps.size())
    {
        for (size_t i = 1; i < taps.size(); ++i)
            taps[i - 1] = taps[i];

        --numTaps;
    }

    taps[(size_t) numTaps++] = timeSeconds;

    if (numTaps < 2)
        return std::nullopt;

    // The mean interval of the kept taps is their span over their gaps.
    const auto span = taps[(size_t) numTaps - 1] - taps[0];
    return 60.0 * (numTaps - 1) / span;
}

} // namespace tandrel

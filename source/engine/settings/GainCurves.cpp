/*
 * Maps control positions to decibels and back along piecewise-linear curves, and turns decibels
 * into a linear factor. The master control is split at its midpoint: the lower half follows the
 * attenuation knots from -100 to 0 dB, and the upper half rises linearly to the maximum.
 */
#include "engine/settings/GainCurves.h"

#include <algorithm>
#include <cmath>

namespace tandrel::gain
{

namespace
{
    double interpolate (const Knot& from, const Knot& to, double x) noexcept
    {
        const auto span = to.x - from.x;
        // A zero-width segment gives its left knot's y instead of dividing by zero.
        const auto t = span > 0.0 ? (x - from.x) / span : 0.0;
        return from.y + (to.y - from.y) * t;
    }

    /** Interpolates y at x on the first segment whose right knot reaches x. */
    template <size_t numKnots>
    double lookUpY (const std::array<Knot, numKnots>& knots, double x) noexcept
    {
        // For 0.5 the segment is 0.40..0.55, so t is about 0.667 and y is -14 + 5.3 × 0.667, about
        // -10.5 dB.
        for (size_t k = 1; k < numKnots; ++k)
            if (knots[k].x >= x)
                return interpolate (knots[k - 1], knots[k], x);

        return knots.back().y;
    }
} // namespace

double volumeFractionToDb (double fraction) noexcept
{
    return lookUpY (volumeKnots, std::min (fraction, 1.0));
}

double masterPositionToDb (double position) noexcept
{
    const auto p = std::clamp (position, 0.0, 1.0);

    // Position 0.75 gives half the maximum; position 0.25 looks up 0.5 on the attenuation knots,
    // which is -32 dB.
    if (p >= 0.5)
        return (p - 0.5) * 2.0 * masterMaximumDb;

    return lookUpY (attenuationKnots, 2.0 * p);
}

double masterDbToPosition (double db) noexcept
{
    const auto value = std::clamp (db, masterMinimumDb, masterMaximumDb);

    if (value >= 0.0)
        return value / masterMaximumDb * 0.5 + 0.5;

    // Inverts the lower half: finds the first knot at or above the level, interpolates its x, then
    // halves it, so -32 dB lands on 0.25.
    for (size_t k = 1; k < attenuationKnots.size(); ++k)
    {
        const auto& lower = attenuationKnots[k - 1];
        const auto& upper = attenuationKnots[k];

        if (upper.y >= value)
        {
            const auto span = upper.y - lower.y;
            const auto t = span > 0.0 ? (value - lower.y) / span : 0.0;
            return (lower.x + (upper.x - lower.x) * t) * 0.5;
        }
    }

    return 0.5;
}

double snapMasterDb (double db) noexcept
{
    return std::clamp (std::round (db * 10.0) / 10.0, masterMinimumDb, masterMaximumDb);
}

double decibelsToFactor (double db) noexcept
{
    // At or below the floor, the factor is exact silence rather than 10^-5.
    return db <= masterMinimumDb ? 0.0 : std::pow (10.0, db / 20.0);
}

} // namespace tandrel::gain

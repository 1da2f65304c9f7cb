#pragma once

#include <algorithm>
#include <cmath>

namespace tandrel::rampcurve
{

// A ramp changes its tempo steadily with the position: every quarter note adds the same number of BPM.
// From where it starts at q quarter notes per sample, it has then advanced by q * grow (k, t) after t
// samples, for a rate k (per sample) that says how fast the tempo grows: e^(k t) times the first.

// How closely a reported tempo is known: LV2 hands it over as a 32-bit float.
inline constexpr double tempoPrecision = 1.0e-6;

/** How far the truth may lie from a report (truth minus report, in quarter notes). */
struct ErrorBounds
{
    double lowest = 0.0;
    double highest = 0.0;
};

/** One report of a run, as the ramp's curve is fitted to it. */
struct Report
{
    double t = 0.0;     // samples since the run's anchor
    double ppq = 0.0;
    double bpm = 0.0;
};

/** expm1 (k t) / k, which is t where the rate is 0. */
inline double grow (double rate, double t) noexcept { return rate == 0.0 ? t : std::expm1 (rate * t) / rate; }

/** How fast grow() changes with the rate, over t squared: (x e^x - expm1 (x)) / x^2 for x = k t. */
inline double growSlope (double x) noexcept
{
    if (std::abs (x) < 1.0e-4)
        return 0.5 + x * (1.0 / 3.0 + x / 8.0);

    return (x * std::exp (x) - std::expm1 (x)) / (x * x);
}

// Beyond |k t| = 30 the tempo would change a trillionfold within the span.
inline constexpr double maxGrowth = 30.0;

/** The rate whose curve from a tempo of quartersPerSample advances by this many quarter notes in t samples (as
    near as the range allows). The advance grows with the rate and bends upwards, so Newton's steps, kept within the
    bracket, find it in a few. */
inline double rateThrough (double quartersPerSample, double t, double advance) noexcept
{
    auto low = -maxGrowth / t, high = maxGrowth / t;

    if (! (quartersPerSample * grow (low, t) < advance))
        return low;

    if (! (quartersPerSample * grow (high, t) > advance))
        return high;

    // Where the curve's first two terms (a tempo changing at a steady rate) put it.
    auto guess = std::clamp (2.0 * (advance / quartersPerSample - t) / (t * t), low, high);

    for (int i = 0; i < 100; ++i)
    {
        const auto miss = quartersPerSample * grow (guess, t) - advance;

        if (miss == 0.0)
            return guess;

        (miss < 0.0 ? low : high) = guess;
        auto better = guess - miss / (quartersPerSample * t * t * growSlope (guess * t));

        if (! (better > low && better < high))
            better = 0.5 * (low + high);

        if (std::abs (better - guess) * t <= 1.0e-15)
            return better;

        guess = better;
    }

    return guess;
}

/** Whether any rate in range advances a curve by an amount between these in t samples. */
inline bool reachable (double quartersPerSample, double t, double lowestAdvance, double highestAdvance) noexcept
{
    return highestAdvance > quartersPerSample * grow (-maxGrowth / t, t) && lowestAdvance < quartersPerSample * grow (maxGrowth / t, t);
}

} // namespace tandrel::rampcurve

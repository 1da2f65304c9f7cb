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

/** How many of a run's newest reports the ramp's curve is fitted to: the latest bound it most closely. */
inline constexpr int rememberedReports = 32;

/** One report of a run, as the ramp's curve is fitted to it. */
struct Report
{
    double t = 0.0;     // samples since the run's anchor
    double ppq = 0.0;
    double bpm = 0.0;
};

/** expm1 (k t) / k, which is t where the rate is 0. */
inline double grow (double rate, double t) noexcept { return rate == 0.0 ? t : std::expm1 (rate * t) / rate; }

// Beyond |k t| = 30 the tempo would change a trillionfold within the span.
inline constexpr double maxGrowth = 30.0;

// grow (k, t) / t at the ends of that range: a curve advances at least t times the first, at most t times the
// second (expm1 (-30) / -30 and expm1 (30) / 30).
inline const double slowestGrowth = std::expm1 (-maxGrowth) / -maxGrowth;
inline const double fastestGrowth = std::expm1 (maxGrowth) / maxGrowth;

/** The rate whose curve from a tempo of quartersPerSample advances by this many quarter notes in t samples (as
    near as the range allows). The advance grows with the rate and bends upwards, so Newton's steps, kept within the
    bracket, find it. This runs for every remembered report of every curve a ramp search draws, so each step takes one
    exponential, shared by the advance and its slope, and the first guess is close enough that a step or two do. */
inline double rateThrough (double quartersPerSample, double t, double advance) noexcept
{
    auto low = -maxGrowth / t, high = maxGrowth / t;

    if (! (quartersPerSample * t * slowestGrowth < advance))
        return low;

    if (! (quartersPerSample * t * fastestGrowth > advance))
        return high;

    // advance / (q t) = 1 + x/2 + x^2/6 + x^3/24 + ... for x = k t; turned around, x = 2r - 4r^2/3 + 10r^3/9 + ...
    // for r = advance / (q t) - 1: within a millionth of the rate where the tempo changes by a few percent.
    const auto r = advance / (quartersPerSample * t) - 1.0;
    auto guess = std::clamp (r * (2.0 + r * (-4.0 / 3.0 + r * (10.0 / 9.0))) / t, low, high);

    for (int i = 0; i < 100; ++i)
    {
        const auto x = guess * t;
        const auto grown = std::expm1 (x);
        const auto miss = quartersPerSample * (guess == 0.0 ? t : grown / guess) - advance;

        if (miss == 0.0)
            return guess;

        (miss < 0.0 ? low : high) = guess;
        // How fast the advance grows with the rate, over t squared: (x e^x - expm1 (x)) / x^2.
        const auto slope = std::abs (x) < 1.0e-4 ? 0.5 + x * (1.0 / 3.0 + x / 8.0) : (x * (grown + 1.0) - grown) / (x * x);
        const auto newton = guess - miss / (quartersPerSample * t * t * slope);

        // Newton's steps close in quadratically: once a step moves k t by less than 1e-8, the one after would move
        // it by less than 1e-16, the last bit of the arithmetic. A halving step only closes in by half.
        if (newton > low && newton < high)
        {
            if (std::abs (newton - guess) * t <= 1.0e-8)
                return newton;

            guess = newton;
        }
        else
        {
            const auto halfway = 0.5 * (low + high);

            if (std::abs (halfway - guess) * t <= 1.0e-15)
                return halfway;

            guess = halfway;
        }
    }

    return guess;
}

/** Whether any rate in range advances a curve by an amount between these in t samples. */
inline bool reachable (double quartersPerSample, double t, double lowestAdvance, double highestAdvance) noexcept
{
    return highestAdvance > quartersPerSample * t * slowestGrowth && lowestAdvance < quartersPerSample * t * fastestGrowth;
}

} // namespace tandrel::rampcurve

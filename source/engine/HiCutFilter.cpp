#include "engine/HiCutFilter.h"

#include <cmath>

namespace tandrel
{

namespace
{
    /** Below this fraction of the rate the bilinear low-pass keeps its shape. */
    constexpr double highestCutoffFraction = 0.45;

    /** About -160 dB: a filter state this small has nothing left to say. */
    constexpr double settledLevel = 1.0e-8;

    constexpr double pi = 3.141592653589793238;
    constexpr double sqrtTwo = 1.414213562373095049;
} // namespace

double HiCutFilter::getHighestCutoff (double sampleRate) noexcept
{
    return highestCutoffFraction * sampleRate;
}

bool HiCutFilter::cuts (double sampleRate, double cutoffHz) noexcept
{
    // Written so that a NaN anywhere leaves the filter out.
    return sampleRate > 0.0 && cutoffHz > 0.0 && cutoffHz < getHighestCutoff (sampleRate);
}

HiCutFilter::Coefficients HiCutFilter::makeLowPass (double sampleRate, double cutoffHz) noexcept
{
    if (! cuts (sampleRate, cutoffHz))
        return {};

    const auto n = 1.0 / std::tan (pi * cutoffHz / sampleRate);
    const auto nSquared = n * n;
    const auto c1 = 1.0 / (1.0 + sqrtTwo * n + nSquared);

    return { c1, c1 * 2.0, c1, c1 * 2.0 * (1.0 - nSquared), c1 * (1.0 - sqrtTwo * n + nSquared) };
}

void HiCutFilter::setCutoff (double sampleRate, double cutoffHz) noexcept
{
    // Set every block: the tangent is worked out only when something changed.
    if (sampleRate == lastSampleRate && cutoffHz == lastCutoffHz)
        return;

    lastSampleRate = sampleRate;
    lastCutoffHz = cutoffHz;
    const auto nowActive = cuts (sampleRate, cutoffHz);

    if (! nowActive)
        reset();

    active = nowActive;
    coefficients = makeLowPass (sampleRate, cutoffHz);
}

void HiCutFilter::reset() noexcept
{
    state1 = state2 = 0.0;
}

bool HiCutFilter::isSettled() const noexcept
{
    return std::abs (state1) < settledLevel && std::abs (state2) < settledLevel;
}

void HiCutFilter::process (float* samples, int numSamples) noexcept
{
    if (! active)
        return;

    const auto [b0, b1, b2, a1, a2] = coefficients;
    auto s1 = state1, s2 = state2;

    // Transposed direct form II.
    for (int i = 0; i < numSamples; ++i)
    {
        const auto in = (double) samples[i];
        const auto out = b0 * in + s1;
        s1 = b1 * in - a1 * out + s2;
        s2 = b2 * in - a2 * out;
        samples[i] = (float) out;
    }

    state1 = s1;
    state2 = s2;
}

} // namespace tandrel

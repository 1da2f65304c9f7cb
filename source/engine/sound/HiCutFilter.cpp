#include "engine/sound/HiCutFilter.h"

#include <cmath>

#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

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

void HiCutFilter::processPairAndAdd (HiCutFilter& first, float* firstClicks, float* firstMix,
                                     HiCutFilter& second, float* secondClicks, float* secondMix,
                                     int numSamples, bool firstMixIsClear) noexcept
{
    const auto& c = first.coefficients;

    // Two filters of one cutoff, as the low-pass makes them: b1 is exactly 2 b0 and b2 is b0, so
    // b0 x is worked out once (doubling is exact). Anything else takes each filter's own loop.
    if (! first.active || ! second.active || c.b0 != second.coefficients.b0 || c.a1 != second.coefficients.a1
        || c.a2 != second.coefficients.a2 || c.b1 != 2.0 * c.b0 || c.b2 != c.b0
        || second.coefficients.b1 != c.b1 || second.coefficients.b2 != c.b2)
    {
        first.process (firstClicks, numSamples);
        second.process (secondClicks, numSamples);

        for (int i = 0; i < numSamples; ++i)
        {
            firstMix[i] = firstMixIsClear ? firstClicks[i] : firstMix[i] + firstClicks[i];
            secondMix[i] += secondClicks[i];
        }

        return;
    }

    // Both channels side by side in one register, the same operations in the same order as process,
    // so each channel comes out exactly as it would alone.
    using Pair = double __attribute__ ((vector_size (16)));
    const Pair b0 { c.b0, c.b0 };
    const Pair a1 { c.a1, c.a1 };
    const Pair a2 { c.a2, c.a2 };
    Pair s1 { first.state1, second.state1 };
    Pair s2 { first.state2, second.state2 };

    const auto step = [&] (Pair in)
    {
        const auto p = b0 * in;
        const auto out = p + s1;
        s1 = (p + p) - a1 * out + s2;
        s2 = p - a2 * out;
        return out;
    };

    int i = 0;

   #if defined (__SSE2__)
    // Two frames at a time: two floats of each channel in, two of each added out.
    for (; i + 1 < numSamples; i += 2)
    {
        // Loaded as two floats (never as a double, which would read floats through another type).
        const auto left = _mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (firstClicks + i));
        const auto right = _mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (secondClicks + i));
        const auto frames = _mm_unpacklo_ps (left, right);                                      // l0 r0 l1 r1
        const auto out0 = (__m128d) step ((Pair) _mm_cvtps_pd (frames));
        const auto out1 = (__m128d) step ((Pair) _mm_cvtps_pd (_mm_movehl_ps (frames, frames)));
        const auto filtered = _mm_unpacklo_ps (_mm_cvtpd_ps (out0), _mm_cvtpd_ps (out1));     // l0 l1 r0 r1
        // A cleared first channel adds to nothing: as its lanes hold negative zeros, the sum keeps
        // the filtered values exactly, negative zeros included (-0 + x is x for every x).
        const auto negativeZeros = _mm_castsi128_ps (_mm_set1_epi32 ((int) 0x80000000u));
        auto mix = firstMixIsClear ? negativeZeros : _mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (firstMix + i));
        mix = _mm_loadh_pi (mix, reinterpret_cast<const __m64*> (secondMix + i));
        mix = _mm_add_ps (mix, filtered);
        _mm_storel_pi (reinterpret_cast<__m64*> (firstMix + i), mix);
        _mm_storeh_pi (reinterpret_cast<__m64*> (secondMix + i), mix);
    }
   #endif

    for (; i < numSamples; ++i)
    {
        const auto out = step (Pair { (double) firstClicks[i], (double) secondClicks[i] });
        firstMix[i] = firstMixIsClear ? (float) out[0] : firstMix[i] + (float) out[0];
        secondMix[i] += (float) out[1];
    }

    first.state1 = s1[0];
    first.state2 = s2[0];
    second.state1 = s1[1];
    second.state2 = s2[1];
}

} // namespace tandrel

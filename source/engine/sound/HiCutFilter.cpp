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

    /** A glide this close to its cutoff (relatively) has arrived. */
    constexpr double glideArrival = 1.0e-6;

    constexpr double pi = 3.141592653589793238;
    /** 1 / Q for Q = 1 / sqrt 2: the flattest pass band. */
    constexpr double damping = 1.414213562373095049;

    /** tan (pi fc / fs) for the highest cutoff: where a glide into or out of the filter starts or ends. */
    double highestWarpedCutoff() noexcept
    {
        static const double warped = std::tan (pi * highestCutoffFraction);
        return warped;
    }

    /** One sample through the trapezoidal state-variable low-pass. Written once for one channel
        (double) and for two side by side (a pair of doubles in one register), so that a channel
        comes out of both to the bit. */
    template <typename Value>
    Value lowPassStep (Value in, Value& band, Value& low, Value gain1, Value gain2, Value warped) noexcept
    {
        const Value input = in - low;
        const Value bandOut = gain1 * band + gain2 * input;
        const Value lowOut = low + warped * bandOut;
        band = (bandOut + bandOut) - band;
        low = (lowOut + lowOut) - low;
        return lowOut;
    }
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

void HiCutFilter::takeWarpedCutoff (double newWarpedCutoff) noexcept
{
    warpedCutoff = newWarpedCutoff;
    gain1 = 1.0 / (1.0 + warpedCutoff * (warpedCutoff + damping));
    gain2 = warpedCutoff * gain1;
}

void HiCutFilter::setCutoff (double sampleRate, double cutoffHz) noexcept
{
    // Set every block: the tangent is worked out only when something changed.
    if (hasCutoff && sampleRate == lastSampleRate && cutoffHz == lastCutoffHz)
        return;

    const auto rateChanged = ! hasCutoff || sampleRate != lastSampleRate;
    lastSampleRate = sampleRate;
    lastCutoffHz = cutoffHz;
    hasCutoff = true;

    const auto nowCuts = cuts (sampleRate, cutoffHz);
    leavingOut = ! nowCuts;
    targetWarpedCutoff = nowCuts ? std::tan (pi * cutoffHz / sampleRate) : highestWarpedCutoff();

    if (rateChanged)
    {
        // A new rate comes with a new start (prepareToPlay): nothing rings that a glide could spare.
        glideCoefficient = sampleRate > 0.0 ? 1.0 - std::exp (-1.0 / (glideSeconds * sampleRate)) : 1.0;
        reset();
        return;
    }

    // With nothing ringing (left out, just reset, or silent) there is nothing to glide for.
    if (isSettled())
        reset();
}

void HiCutFilter::reset() noexcept
{
    bandState = lowState = 0.0;
    takeWarpedCutoff (targetWarpedCutoff);
    active = hasCutoff && ! leavingOut;
}

bool HiCutFilter::isSettled() const noexcept
{
    return std::abs (bandState) < settledLevel && std::abs (lowState) < settledLevel;
}

void HiCutFilter::process (float* samples, int numSamples) noexcept
{
    if (! active)
        return;

    if (isGliding())
    {
        processGliding (samples, numSamples);
        return;
    }

    const auto g1 = gain1, g2 = gain2, warped = warpedCutoff;
    auto band = bandState, low = lowState;

    for (int i = 0; i < numSamples; ++i)
        samples[i] = (float) lowPassStep ((double) samples[i], band, low, g1, g2, warped);

    bandState = band;
    lowState = low;
}

void HiCutFilter::processGliding (float* samples, int numSamples) noexcept
{
    // A new cutoff every sample until it arrives: the states keep their meaning, so the cutoff may
    // move under a ringing click; the glide only keeps the sound from stepping.
    for (int i = 0; i < numSamples; ++i)
    {
        if (isGliding())
        {
            auto next = warpedCutoff + (targetWarpedCutoff - warpedCutoff) * glideCoefficient;

            if (std::abs (targetWarpedCutoff - next) <= glideArrival * targetWarpedCutoff)
                next = targetWarpedCutoff;

            takeWarpedCutoff (next);

            // Arrived at the top on the way out: from here the clicks pass as they are.
            if (leavingOut && ! isGliding())
            {
                reset();
                return;
            }
        }

        samples[i] = (float) lowPassStep ((double) samples[i], bandState, lowState, gain1, gain2, warpedCutoff);
    }
}

// Where the loader picks a function's version for the processor it runs on (ifunc), the pair is also
// built for AVX: the same operations in their three-operand form, which spares the register copies the
// two-operand SSE form needs, a fifth of the loop's instructions. Fused multiply-adds stay off, so every
// value comes out to the bit as it does on a processor without AVX.
#if defined (__x86_64__) && defined (__linux__) && defined (__GNUC__) && ! defined (__clang__)
 #define TANDREL_ALSO_BUILT_FOR_AVX __attribute__ ((target_clones ("avx", "default")))
#else
 #define TANDREL_ALSO_BUILT_FOR_AVX
#endif

TANDREL_ALSO_BUILT_FOR_AVX
void HiCutFilter::processPairAndAdd (HiCutFilter& first, float* firstClicks, float* firstMix,
                                     HiCutFilter& second, float* secondClicks, float* secondMix,
                                     int numSamples, bool firstMixIsClear) noexcept
{
    // Two filters at one steady cutoff, as the processor sets them, run side by side; anything else
    // (a glide, a filter left out, two cutoffs) takes each filter's own loop.
    if (! first.active || ! second.active || first.isGliding() || second.isGliding()
        || first.warpedCutoff != second.warpedCutoff)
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
    const Pair gain1 { first.gain1, first.gain1 };
    const Pair gain2 { first.gain2, first.gain2 };
    const Pair warped { first.warpedCutoff, first.warpedCutoff };
    Pair band { first.bandState, second.bandState };
    Pair low { first.lowState, second.lowState };

    const auto step = [&] (Pair in) { return lowPassStep (in, band, low, gain1, gain2, warped); };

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

    first.bandState = band[0];
    first.lowState = low[0];
    second.bandState = band[1];
    second.lowState = low[1];
}

} // namespace tandrel

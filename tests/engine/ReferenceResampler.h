#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

// A band-limited resampler written straight from its definition, to check the plug-in's own
// (a library's polyphase filters) against something that shares none of its code: every output
// sample is the sum of the input samples under a Kaiser-windowed sinc centred on its time, with
// the cut-off just under the lower of the two Nyquist frequencies. Slow (one full sum per sample)
// and exact enough: the window's side lobes lie near -110 dB.
namespace tandrel::testing
{

inline double besselI0 (double x)
{
    double sum = 1.0, term = 1.0;

    for (int k = 1; k < 60; ++k)
    {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }

    return sum;
}

/** The input as recorded at inputRate, read out at outputRate: outputFrames samples from time 0. */
inline std::vector<float> referenceResample (const std::vector<float>& input, double inputRate, double outputRate, size_t outputFrames)
{
    constexpr double pi = 3.14159265358979323846;
    constexpr double zeroCrossings = 256.0;
    constexpr double beta = 14.0;
    // The -6 dB point of the filter, as a fraction of the lower Nyquist frequency.
    constexpr double cutoffFraction = 0.96;

    const auto step = inputRate / outputRate;   // input frames per output frame
    const auto cutoff = 0.5 * std::min (1.0, outputRate / inputRate) * cutoffFraction;  // cycles per input frame
    const auto halfWidth = zeroCrossings / (2.0 * cutoff);                              // in input frames
    const auto i0Beta = besselI0 (beta);

    // The window tabulated finely over |x| / halfWidth and read with linear interpolation.
    constexpr int windowPoints = 1 << 16;
    std::vector<double> windowTable (windowPoints + 2);

    for (int i = 0; i <= windowPoints + 1; ++i)
    {
        const auto r = std::min (1.0, (double) i / windowPoints);
        windowTable[(size_t) i] = besselI0 (beta * std::sqrt (1.0 - r * r)) / i0Beta;
    }

    // Stretches of silence stay silent: count the input's sounding samples to skip them.
    std::vector<size_t> soundingBefore (input.size() + 1, 0);

    for (size_t k = 0; k < input.size(); ++k)
        soundingBefore[k + 1] = soundingBefore[k] + (input[k] != 0.0f ? 1 : 0);

    std::vector<float> output (outputFrames, 0.0f);

    for (size_t n = 0; n < outputFrames; ++n)
    {
        const auto t = (double) n * step;
        const auto first = std::max (0.0, std::ceil (t - halfWidth));
        const auto last = std::min ((double) input.size() - 1.0, std::floor (t + halfWidth));

        if (last < first || soundingBefore[(size_t) last + 1] == soundingBefore[(size_t) first])
            continue;

        double sum = 0.0;

        for (auto k = first; k <= last; k += 1.0)
        {
            const auto x = t - k;
            const auto arg = 2.0 * pi * cutoff * x;
            const auto sinc = x == 0.0 ? 1.0 : std::sin (arg) / arg;
            const auto position = std::abs (x) / halfWidth * windowPoints;
            const auto index = std::min ((size_t) position, (size_t) windowPoints);
            const auto fraction = position - (double) index;
            const auto window = windowTable[index] + (windowTable[index + 1] - windowTable[index]) * fraction;
            sum += (double) input[(size_t) k] * 2.0 * cutoff * sinc * window;
        }

        output[n] = (float) sum;
    }

    return output;
}

/** The energy of (actual - expected) against the energy of expected, in dB. */
inline double errorToSignalDb (const std::vector<float>& actual, const std::vector<float>& expected)
{
    double error = 0.0, signal = 0.0;

    for (size_t i = 0; i < std::min (actual.size(), expected.size()); ++i)
    {
        const auto difference = (double) actual[i] - (double) expected[i];
        error += difference * difference;
        signal += (double) expected[i] * (double) expected[i];
    }

    return 10.0 * std::log10 (std::max (error, 1.0e-30) / std::max (signal, 1.0e-30));
}

} // namespace tandrel::testing

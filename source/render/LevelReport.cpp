/*
 * Gathers a rendered track's peak and its count of samples above full scale block by block, and
 * turns them into a clipping warning naming a master volume that would bring the peak down to full
 * scale.
 */
#include "render/LevelReport.h"

#include <algorithm>
#include <cmath>

namespace tandrel::render
{

void LevelReport::add (const float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const auto magnitude = std::abs (samples[i]);
        peak = std::max (peak, magnitude);

        if (magnitude > 1.0f)
            ++samplesOverFullScale;
    }
}

std::optional<juce::String> LevelReport::describeClipping (int bitDepth) const
{
    if (samplesOverFullScale == 0)
        return {};

    // A sample was counted above full scale, so peak exceeds 1 here and peakDb is positive.
    const auto peakDb = 20.0 * std::log10 ((double) peak);
    // Rounded down to a tenth, so that the suggestion really fits.
    const auto fittingMasterDb = std::floor (((double) masterDb - peakDb) * 10.0) / 10.0;
    const auto what = bitDepth == 32 ? juce::String ("the 32-bit floating-point file keeps them, but they clip wherever it is played "
                                                     "or converted at a fixed bit depth")
                                     : juce::String (samplesOverFullScale) + " samples were clipped in the " + juce::String (bitDepth) + "-bit file";

    return "The click track peaks at +" + juce::String (peakDb, 1) + " dBFS (" + juce::String (peak, 2) + " of full scale): " + what
         + "; a --master of " + juce::String (fittingMasterDb, 1) + " dB or lower would fit.";
}

} // namespace tandrel::render

#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

namespace tandrel::render
{

/** How loud a rendered click track came out, to tell the user when it clips. */
struct LevelReport
{
    /** The largest magnitude of any sample, 1 being full scale. */
    float peak = 0.0f;
    /** Samples (of any channel) above full scale. */
    int64_t samplesOverFullScale = 0;
    /** The master volume the track was rendered with. */
    float masterDb = 0.0f;

    /** Takes a block's samples into account. */
    void add (const float* samples, int numSamples) noexcept;

    /** One sentence when the track went above full scale: the peak, what the file did with it
        (an integer file clips, a floating-point one keeps the values) and the master volume that
        would fit; nothing when it fits. */
    std::optional<juce::String> describeClipping (int bitDepth) const;
};

} // namespace tandrel::render

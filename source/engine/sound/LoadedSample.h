#pragma once

#include "engine/settings/SettingRanges.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <memory>

namespace tandrel
{

/** One decoded sample, immutable once published. */
struct LoadedSample
{
    juce::AudioBuffer<float> buffer;
    double sampleRate = ranges::fallbackSampleRate;
    juce::String id;
    juce::String displayName;
    juce::String fileName;
    juce::MemoryBlock encodedData;
    /** The frames up to the last one holding anything but zero in some channel: past them the
        sample only adds zeros, which a voice need not add. -1 until measured: then every frame
        counts. Whoever makes a sample measures it before publishing it. */
    int audibleFrames = -1;

    /** How many frames from the start a voice must add; the rest add nothing. */
    int getAudibleFrames() const noexcept
    {
        return audibleFrames < 0 ? buffer.getNumSamples() : std::min (audibleFrames, buffer.getNumSamples());
    }

    /** Sets audibleFrames from the buffer (a NaN counts as sound). */
    void measureAudibleFrames() noexcept
    {
        auto frames = buffer.getNumSamples();

        for (; frames > 0; --frames)
        {
            auto silent = true;

            for (int channel = 0; channel < buffer.getNumChannels() && silent; ++channel)
                silent = buffer.getSample (channel, frames - 1) == 0.0f;

            if (! silent)
                break;
        }

        audibleFrames = frames;
    }
};

using SamplePointer = std::shared_ptr<const LoadedSample>;

} // namespace tandrel

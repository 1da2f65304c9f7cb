/*
 * A decoded sample's audio, source rate, identifying names and encoded bytes, passed around as a
 * shared pointer to const.
 */
#pragma once

#include "engine/SettingRanges.h"

#include <juce_audio_basics/juce_audio_basics.h>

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
};

using SamplePointer = std::shared_ptr<const LoadedSample>;

} // namespace tandrel

#pragma once

#include "engine/plugin/ClickTrackProcessor.h"

#include <functional>

// Audio files built in memory for the custom-sample and state tests, so each test shows the
// exact file it feeds in.
namespace tandrel::testing
{

using SampleValue = std::function<float (int channel, int frame)>;

inline juce::AudioBuffer<float> makeBuffer (int channels, int frames, const SampleValue& value)
{
    juce::AudioBuffer<float> buffer (channels, frames);

    for (int channel = 0; channel < channels; ++channel)
        for (int frame = 0; frame < frames; ++frame)
            buffer.setSample (channel, frame, value (channel, frame));

    return buffer;
}

/** A WAV file's bytes. */
inline juce::MemoryBlock makeWavFile (int channels, double sampleRate, int frames, const SampleValue& value, int bits = 24)
{
    juce::MemoryBlock block;
    auto* stream = new juce::MemoryOutputStream (block, false);
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream, sampleRate, (unsigned int) channels,
                                                                                             bits, {}, 0));
    if (writer == nullptr)
    {
        delete stream;
        return {};
    }

    const auto buffer = makeBuffer (channels, frames, value);
    writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    writer.reset();
    return block;
}

/** A reader over bytes the caller keeps alive for as long as the reader lives. */
inline std::unique_ptr<juce::AudioFormatReader> readWavFile (const juce::MemoryBlock& file)
{
    return std::unique_ptr<juce::AudioFormatReader> (
        juce::WavAudioFormat().createReaderFor (new juce::MemoryInputStream (file, false), true));
}

/** A small, clearly audible stereo click: a decaying sine. */
inline float clickValue (int channel, int frame)
{
    return 0.5f * std::exp (-(float) frame / 400.0f) * std::sin ((float) frame * 0.2f + (float) channel);
}

/** A custom sample as an import makes it, from a generated WAV. */
inline ClickTrackProcessor::SamplePointer makeCustomSample (const juce::String& fileName, int frames = 2400,
                                                                  double sampleRate = 48000.0, int channels = 2)
{
    const auto file = makeWavFile (channels, sampleRate, frames, clickValue);
    ClickTrackProcessor::SamplePointer sample;
    const auto result = ClickTrackProcessor::createCustomSampleFromReader (readWavFile (file), fileName, nullptr, sample);
    jassertquiet (result.wasOk());
    return sample;
}

} // namespace tandrel::testing

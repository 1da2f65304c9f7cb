#pragma once

#include "engine/plugin/ClickTrackProcessor.h"
#include "render/ClickTrackRenderer.h"

#include <cmath>
#include <vector>

// A click track made of impulses: every role plays a one-frame custom sample, so every click
// shows in the rendered audio as a spike at exactly the sample it was scheduled on.
namespace tandrel::rendertesting
{

/** A custom sample of a constant level, one frame long by default, made the way an import
    makes it. */
inline ClickTrackProcessor::SamplePointer makeImpulseSample (int frames = 1)
{
    juce::MemoryBlock file;
    {
        auto* stream = new juce::MemoryOutputStream (file, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream, 48000.0, 1, 24, {}, 0));
        juce::AudioBuffer<float> impulse (1, frames);
        for (int i = 0; i < frames; ++i)
            impulse.setSample (0, i, 1.0f);
        writer->writeFromAudioSampleBuffer (impulse, 0, frames);
    }

    ClickTrackProcessor::SamplePointer sample;
    const auto result = ClickTrackProcessor::createCustomSampleFromReader (
        std::unique_ptr<juce::AudioFormatReader> (juce::WavAudioFormat().createReaderFor (new juce::MemoryInputStream (file, false), true)),
        "impulse.wav", &file, sample);
    jassert (result.wasOk());
    return sample;
}

/** Saves a state file holding a factory preset's pattern, swing and pocket, with impulses
    (or longer samples of a constant level) for all three sounds. */
inline juce::File writeImpulseState (const juce::File& file, int presetIndex, int frames = 1)
{
    ClickTrackProcessor processor;
    processor.setCurrentProgram (presetIndex);

    for (int role = 0; role < ClickTrackProcessor::numRoles; ++role)
    {
        processor.setCustomSample (static_cast<ClickTrackProcessor::SoundRole> (role), makeImpulseSample (frames));
        processor.getSettings().setUseCustomSample ((size_t) role, true);
    }

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    file.replaceWithData (state.getData(), state.getSize());
    return file;
}

/** Channel 0 of a render, whole. */
inline std::vector<float> renderChannel (const render::RenderSettings& settings, juce::Result* resultOut = nullptr)
{
    std::vector<float> samples;
    const auto result = render::ClickTrackRenderer (settings).render ([&] (const juce::AudioBuffer<float>& block)
    {
        samples.insert (samples.end(), block.getReadPointer (0), block.getReadPointer (0) + block.getNumSamples());
        return true;
    });

    if (resultOut != nullptr)
        *resultOut = result;

    return samples;
}

/** Where clicks start: a sample above the threshold after a stretch of near silence (the
    hi-cut filter smears an impulse over a few samples). */
inline std::vector<int64_t> findOnsets (const std::vector<float>& samples, float threshold = 1.0e-3f, int quietSamples = 64)
{
    std::vector<int64_t> onsets;
    int64_t lastLoud = -quietSamples - 1;

    for (size_t i = 0; i < samples.size(); ++i)
    {
        if (std::abs (samples[i]) > threshold)
        {
            if ((int64_t) i - lastLoud > quietSamples)
                onsets.push_back ((int64_t) i);

            lastLoud = (int64_t) i;
        }
    }

    return onsets;
}

} // namespace tandrel::rendertesting

#include "engine/sound/SoundResampler.h"

#include <soxr.h>

#include <cmath>
#include <limits>
#include <vector>

namespace tandrel
{

double SoundResampler::speedRatioForSemitones (double semitones) noexcept
{
    return std::pow (2.0, semitones / ranges::semitonesPerOctave);
}

SamplePointer SoundResampler::makePlayableCopy (const SamplePointer& source, double hostRate, double speedRatio)
{
    if (source == nullptr || source->buffer.getNumSamples() < 1 || source->buffer.getNumChannels() < 1
        || ! (source->sampleRate > 0.0) || ! (hostRate > 0.0) || ! (speedRatio > 0.0))
        return {};

    if (source->sampleRate == hostRate && speedRatio == 1.0)
        return source;

    // Playing the sound faster is the same as taking it for a sound recorded at a higher rate.
    const auto inputRate = source->sampleRate * speedRatio;
    const auto inputFrames = (size_t) source->buffer.getNumSamples();
    const auto wantedFrames = std::ceil ((double) inputFrames * hostRate / inputRate);

    if (! (wantedFrames >= 1.0 && wantedFrames < (double) std::numeric_limits<int>::max()))
        return {};

    const auto numChannels = (unsigned) source->buffer.getNumChannels();
    auto copy = std::make_shared<LoadedSample>();
    copy->buffer.setSize ((int) numChannels, (int) wantedFrames);
    copy->buffer.clear();

    const auto io = soxr_io_spec (SOXR_FLOAT32_S, SOXR_FLOAT32_S);
    // Linear phase, 20-bit precision: far below what a click can show, and fast on a short sound.
    const auto quality = soxr_quality_spec (SOXR_HQ, 0);
    const auto runtime = soxr_runtime_spec (1);

    std::vector<const float*> inputs (numChannels);
    std::vector<float*> outputs (numChannels);

    for (unsigned channel = 0; channel < numChannels; ++channel)
    {
        inputs[channel] = source->buffer.getReadPointer ((int) channel);
        outputs[channel] = copy->buffer.getWritePointer ((int) channel);
    }

    size_t framesWritten = 0;
    const auto error = soxr_oneshot (inputRate, hostRate, numChannels, inputs.data(), inputFrames, nullptr,
                                     outputs.data(), (size_t) wantedFrames, &framesWritten, &io, &quality, &runtime);

    if (error != nullptr || framesWritten < 1)
        return {};

    // A voice never plays anything but finite values, whatever a filter made of an odd input.
    for (unsigned channel = 0; channel < numChannels; ++channel)
        for (size_t frame = 0; frame < framesWritten; ++frame)
            if (! std::isfinite (outputs[channel][frame]))
                outputs[channel][frame] = 0.0f;

    copy->buffer.setSize ((int) numChannels, (int) framesWritten, true);
    copy->sampleRate = hostRate;
    copy->id = source->id;
    copy->displayName = source->displayName;
    copy->fileName = source->fileName;
    copy->measureAudibleFrames();
    return copy;
}

} // namespace tandrel

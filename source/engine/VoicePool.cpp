#include "engine/VoicePool.h"
#include "engine/GainCurves.h"
#include "engine/ProcessorParameters.h"

namespace tandrel
{

namespace
{
    float getBaseGain (tandrel::SubdivisionSound sound) noexcept
    {
        switch (sound)
        {
            case tandrel::SubdivisionSound::orange: return 0.72f;
            case tandrel::SubdivisionSound::green:  return 0.82f;
            case tandrel::SubdivisionSound::blue:   return 0.72f;
            case tandrel::SubdivisionSound::off:    break;
        }

        return 0.0f;
    }
} // namespace

VoicePool::VoicePool (const ClickSettings& settingsToRead, const SampleBank& samplesToPlay)
    : settings (settingsToRead), samples (samplesToPlay)
{
}

void VoicePool::prepare (double newSampleRate, int numChannels, int maximumBlockSize)
{
    sampleRate = newSampleRate;
    stopAllVoices();
    renderBuffer.setSize (std::max (1, numChannels), std::max (1, maximumBlockSize));
    renderBuffer.clear();
    resetHiCutFilters();
}

bool VoicePool::isMasterSilent() const noexcept
{
    const auto* masterGainParameter = settings.getMasterGainParameter();

    if (masterGainParameter == nullptr)
        return false;

    const auto master = masterGainParameter->get();
    return master < ranges::minimumMasterDb || std::min (master, ranges::maximumMasterDb) <= ranges::silentMasterDb;
}

float VoicePool::getRoleGain (SoundRole role, float baseGain) const noexcept
{
    const auto index = (size_t) role;

    if (isMasterSilent())
        return 0.0f;

    if (auto* mute = settings.getMuteParameter (index); mute != nullptr && mute->get())
        return 0.0f;

    const auto* volume = settings.getVolumeParameter (index);
    const auto* masterGainParameter = settings.getMasterGainParameter();
    const auto fraction = (volume != nullptr ? volume->get() : tandrel::parameters::defaultVolumes[index]) / 100.0f;

    if (fraction <= 0.0f)
        return 0.0f;

    const auto volumeFactor = tandrel::gain::decibelsToFactor (tandrel::gain::volumeFractionToDb ((double) std::min (fraction, 1.0f)));
    const auto masterFactor = masterGainParameter != nullptr
                                  ? tandrel::gain::decibelsToFactor ((double) std::min (masterGainParameter->get(), ranges::maximumMasterDb))
                                  : 1.0;

    return static_cast<float> ((double) baseGain * volumeFactor * masterFactor);
}

float VoicePool::getTriggerGainForSound (tandrel::SubdivisionSound sound) const
{
    switch (sound)
    {
        case tandrel::SubdivisionSound::orange: return getRoleGain (SoundRole::accent, getBaseGain (sound));
        case tandrel::SubdivisionSound::green:  return getRoleGain (SoundRole::normal, getBaseGain (sound));
        case tandrel::SubdivisionSound::blue:   return getRoleGain (SoundRole::ghost, getBaseGain (sound));
        case tandrel::SubdivisionSound::off:    break;
    }

    return 0.0f;
}

void VoicePool::stopAllVoices() noexcept
{
    for (auto& voice : voices)
    {
        voice.active = false;
        voice.sample.reset();
        voice.position = 0.0;
        voice.increment = 1.0;
        voice.gain = 1.0f;
    }
}

juce::IIRCoefficients VoicePool::makeHiCutCoefficients() const noexcept
{
    return juce::IIRCoefficients::makeLowPass (ranges::usableSampleRate (sampleRate), (double) settings.getHiCutHz());
}

void VoicePool::resetHiCutFilters() noexcept
{
    const auto coefficients = makeHiCutCoefficients();

    for (auto& filter : hiCutFilters)
    {
        filter.reset();
        filter.setCoefficients (coefficients);
    }
}

int64_t VoicePool::renderActiveVoices (juce::AudioBuffer<float>& buffer, int startSample, int endSample) noexcept
{
    if (endSample <= startSample)
        return 0;

    constexpr float audibleThreshold = 0.0000001f;
    const auto numChannels = buffer.getNumChannels();
    auto* const* outputs = buffer.getArrayOfWritePointers();
    int64_t writes = 0;

    for (auto& voice : voices)
    {
        if (! voice.active || voice.sample == nullptr)
            continue;

        const auto& source = voice.sample->buffer;
        const auto numFrames = source.getNumSamples();
        const auto numSourceChannels = source.getNumChannels();

        if (numFrames < 1 || numSourceChannels < 1)
            continue;

        for (int j = startSample; j < endSample; ++j)
        {
            // Truncating read: the nearest lower frame, no interpolation.
            const auto frame = (int64_t) voice.position;

            if (frame >= numFrames)
            {
                voice.active = false;
                voice.sample.reset();
                voice.position = 0.0;
                voice.increment = 1.0;
                voice.gain = 1.0f;
                break;
            }

            for (int channel = 0; channel < numChannels; ++channel)
            {
                const auto value = source.getReadPointer (std::min (channel, numSourceChannels - 1))[frame] * voice.gain;
                outputs[channel][j] += value;

                if (std::abs (value) > audibleThreshold)
                    ++writes;
            }

            voice.position += voice.increment;
        }
    }

    return writes;
}

void VoicePool::triggerEvent (const ScheduledSlotEvent& event, AudioRenderStats& stats)
{
    auto sample = samples.getSampleForSound (event.sound);

    if (sample == nullptr || sample->buffer.getNumSamples() < 1)
    {
        ++stats.missingSamples;
        return;
    }

    const auto gain = getTriggerGainForSound (event.sound);

    if (gain == 0.0f)
    {
        ++stats.zeroGainVoices;
        return;
    }

    // The bank returned a sample, so the sound is one of the three roles.
    const auto role = roleIndexForSound (event.sound);
    const auto pitch = settings.getPitchSemitones ((size_t) role);
    const auto semitones = std::isfinite (pitch) ? ranges::clampPitchSemitones (pitch) : 0.0f;
    const auto ratio = std::pow (2.0, (double) semitones / ranges::semitonesPerOctave);

    for (auto& voice : voices)
    {
        if (voice.active)
            continue;

        voice.increment = ratio * sample->sampleRate / ranges::usableSampleRate (sampleRate);
        voice.sample = std::move (sample);
        voice.position = 0.0;
        voice.gain = gain;
        voice.active = true;
        ++stats.voicesStarted;
        return;
    }

    ++stats.unavailableVoices;
}

void VoicePool::beginBlock (int numChannels, int numSamples)
{
    // Grows only when a block needs more than any before (a host exceeding its announced block size).
    renderBuffer.setSize (numChannels, numSamples, false, false, true);
    renderBuffer.clear();

    if (isMasterSilent())
    {
        stopAllVoices();
        resetHiCutFilters();
    }
}

void VoicePool::render (juce::AudioBuffer<float>& buffer, const ScheduledEvents& events, int numEvents,
                        std::atomic<uint32_t>& lastTriggeredSlot, AudioRenderStats& stats)
{
    const auto numSamples = buffer.getNumSamples();
    int position = 0;

    for (int i = 0; i < numEvents; ++i)
    {
        const auto& event = events[(size_t) i];
        const auto offset = juce::jlimit (0, numSamples, event.sampleOffset);

        stats.renderedSampleWrites += renderActiveVoices (renderBuffer, position, offset);
        position = offset;
        lastTriggeredSlot.store (packTriggeredSlot (event));

        if (event.audible)
        {
            triggerEvent (event, stats);
            ++stats.triggersScheduled;
        }
    }

    stats.renderedSampleWrites += renderActiveVoices (renderBuffer, position, numSamples);
    stats.activeVoices = (int) std::count_if (voices.begin(), voices.end(), [] (const Voice& v) { return v.active; });

    // The hi-cut shapes the clicks only: the host's own signal is added back untouched below.
    const auto coefficients = makeHiCutCoefficients();

    for (auto& filter : hiCutFilters)
        filter.setCoefficients (coefficients);

    for (int channel = 0; channel < renderBuffer.getNumChannels(); ++channel)
        hiCutFilters[channel == 0 ? 0 : 1].processSamples (renderBuffer.getWritePointer (channel), numSamples);

    for (int channel = 0; channel < std::min (buffer.getNumChannels(), renderBuffer.getNumChannels()); ++channel)
        buffer.addFrom (channel, 0, renderBuffer, channel, 0, numSamples);
}

} // namespace tandrel

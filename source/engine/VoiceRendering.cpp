#include "engine/PluginProcessor.h"
#include "engine/GainCurves.h"
#include "engine/ProcessorParameters.h"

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

bool TandrelTestAudioProcessor::isMasterSilent() const noexcept
{
    if (masterGainParameter == nullptr)
        return false;

    const auto master = masterGainParameter->get();
    return master < -100.0f || std::min (master, 6.0f) <= -99.9999f;
}

float TandrelTestAudioProcessor::getRoleGain (SoundRole role, float baseGain) const noexcept
{
    const auto index = (size_t) role;

    if (isMasterSilent())
        return 0.0f;

    if (auto* mute = muteParameters[index]; mute != nullptr && mute->get())
        return 0.0f;

    const auto* volume = volumeParameters[index];
    const auto fraction = (volume != nullptr ? volume->get() : tandrel::parameters::defaultVolumes[index]) / 100.0f;

    if (fraction <= 0.0f)
        return 0.0f;

    const auto volumeFactor = tandrel::gain::decibelsToFactor (tandrel::gain::volumeFractionToDb ((double) std::min (fraction, 1.0f)));
    const auto masterFactor = masterGainParameter != nullptr
                                  ? tandrel::gain::decibelsToFactor ((double) std::min (masterGainParameter->get(), 6.0f))
                                  : 1.0;

    return static_cast<float> ((double) baseGain * volumeFactor * masterFactor);
}

float TandrelTestAudioProcessor::getTriggerGainForSound (tandrel::SubdivisionSound sound) const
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

void TandrelTestAudioProcessor::stopAllVoices() noexcept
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

void TandrelTestAudioProcessor::resetHiCutFilters() noexcept
{
    const auto rate = currentSampleRate > 0.0 ? currentSampleRate : 44100.0;
    const auto cutoff = hiCutParameter != nullptr ? juce::jlimit (300.0f, 20000.0f, hiCutParameter->get()) : 20000.0f;
    const auto coefficients = juce::IIRCoefficients::makeLowPass (rate, cutoff);

    for (auto& filter : hiCutFilters)
    {
        filter.reset();
        filter.setCoefficients (coefficients);
    }
}

int64_t TandrelTestAudioProcessor::renderActiveVoices (juce::AudioBuffer<float>&, int, int) noexcept
{
    return 0;
}

void TandrelTestAudioProcessor::triggerEvent (const ScheduledSlotEvent&, AudioRenderStats&)
{
}

/*
 * Renders clicks for ClickTrackProcessor with the same gain rules as VoicePool, but with a single
 * set of voices and no takeover: when every voice is busy, the new event is dropped and counted as
 * unavailable. renderEvents walks the block's events in order, rendering voices up to each event's
 * offset before triggerEvent starts the next click. It then low-passes the click mix and adds it
 * to the host buffer. Sample rate falls back to 44100 whenever the current rate is not positive,
 * and the cutoff is clamped to 300 to 20000 Hz.
 */
#include "engine/ClickTrackProcessor.h"
#include "engine/GainCurves.h"
#include "engine/ProcessorParameters.h"

namespace
{
    // Same per-sound base levels as the engine's voice pool: 0.72 for orange and blue, 0.82 for
    // green, 0 for off.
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

bool ClickTrackProcessor::isMasterSilent() const noexcept
{
    if (masterGainParameter == nullptr)
        return false;

    const auto master = masterGainParameter->get();
    // A master below -100 dB, or one that is at or below -99.9999 dB after clamping to 6 dB,
    // counts as silent.
    return master < -100.0f || std::min (master, 6.0f) <= -99.9999f;
}

float ClickTrackProcessor::getRoleGain (SoundRole role, float baseGain) const noexcept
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
    // The master is capped at 6 dB before conversion, so a larger value boosts no further.
    const auto masterFactor = masterGainParameter != nullptr
                                  ? tandrel::gain::decibelsToFactor ((double) std::min (masterGainParameter->get(), 6.0f))
                                  : 1.0;

    return static_cast<float> ((double) baseGain * volumeFactor * masterFactor);
}

float ClickTrackProcessor::getTriggerGainForSound (tandrel::SubdivisionSound sound) const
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

// Only voices are cleared here; filter state is kept separately in resetHiCutFilters.
void ClickTrackProcessor::stopAllVoices() noexcept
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

void ClickTrackProcessor::resetHiCutFilters() noexcept
{
    const auto rate = currentSampleRate > 0.0 ? currentSampleRate : 44100.0;
    const auto cutoff = hiCutParameter != nullptr ? juce::jlimit (300.0f, 20000.0f, hiCutParameter->get()) : 20000.0f;
    // Coefficients are computed once and shared by both filters, each of which is reset first.
    const auto coefficients = juce::IIRCoefficients::makeLowPass (rate, cutoff);

    for (auto& filter : hiCutFilters)
    {
        filter.reset();
        filter.setCoefficients (coefficients);
    }
}

int64_t ClickTrackProcessor::renderActiveVoices (juce::AudioBuffer<float>& buffer, int startSample, int endSample) noexcept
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

            // Past the last frame the voice is freed at once, and the rest of the segment gets
            // nothing from it.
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
                // A mono sample is read from channel 0 for every output channel.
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

void ClickTrackProcessor::triggerEvent (const ScheduledSlotEvent& event, AudioRenderStats& stats)
{
    auto sample = getLoadedSampleForSound (event.sound);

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

    // getLoadedSampleForSound returned a sample, so the sound is one of the three roles.
    const auto role = event.sound == tandrel::SubdivisionSound::orange ? 0
                    : event.sound == tandrel::SubdivisionSound::green  ? 1 : 2;
    // The role index follows the order orange, green, blue, so it matches the ternary just above.
    const auto pitch = pitchSemitones[(size_t) role].load();
    const auto semitones = std::isfinite (pitch) ? juce::jlimit (-12.0f, 12.0f, pitch) : 0.0f;
    // For example, +12 semitones gives a ratio of 2. With a 48000 Hz sample on a 44100 Hz host,
    // the increment becomes about 2.177.
    const auto ratio = std::pow (2.0, (double) semitones / 12.0);

    // Takes the first free voice in array order. The loop returns as soon as a voice starts, so
    // reaching the end means none was free.
    for (auto& voice : voices)
    {
        if (voice.active)
            continue;

        voice.increment = ratio * sample->sampleRate / (currentSampleRate > 0.0 ? currentSampleRate : 44100.0);
        voice.sample = std::move (sample);
        voice.position = 0.0;
        voice.gain = gain;
        voice.active = true;
        ++stats.voicesStarted;
        return;
    }

    ++stats.unavailableVoices;
}

namespace
{
    /** 1 + beat * 128 + slot * 16 + sound * 4 + audible * 2, each field kept inside its bits. */
    uint32_t packTriggeredSlot (const ClickTrackProcessor::ScheduledSlotEvent& event) noexcept
    {
        // The leading 1 keeps every packed value above zero. Masking wraps large indices, so beat
        // 9 is stored as beat 1, adding 128.
        return 1u + ((uint32_t) event.beatIndex & 7u) * 128u + ((uint32_t) event.slotIndex & 7u) * 16u
             + ((uint32_t) event.sound & 3u) * 4u + (event.audible ? 2u : 0u);
    }
} // namespace

// The block is split at each event's offset, so sound from earlier clicks is written before the
// new click starts at its own offset.
void ClickTrackProcessor::renderEvents (juce::AudioBuffer<float>& buffer, AudioRenderStats& stats)
{
    const auto numSamples = buffer.getNumSamples();
    int position = 0;

    for (int i = 0; i < blockEventCount; ++i)
    {
        const auto& event = blockEvents[(size_t) i];
        const auto offset = juce::jlimit (0, numSamples, event.sampleOffset);

        stats.renderedSampleWrites += renderActiveVoices (renderBuffer, position, offset);
        position = offset;
        // Stored for every event, including inaudible ones.
        lastTriggeredSlot.store (packTriggeredSlot (event));

        if (event.audible)
        {
            triggerEvent (event, stats);
            ++stats.triggersScheduled;
        }
    }

    stats.renderedSampleWrites += renderActiveVoices (renderBuffer, position, numSamples);
    stats.activeVoices = (int) std::count_if (voices.begin(), voices.end(), [] (const ActiveVoice& v) { return v.active; });

    // The hi-cut shapes the clicks only: the host's own signal is added back untouched below.
    const auto rate = currentSampleRate > 0.0 ? currentSampleRate : 44100.0;
    // Read fresh every block, so a cutoff change takes effect on the next block without resetting
    // filter state.
    const auto cutoff = hiCutParameter != nullptr ? juce::jlimit (300.0f, 20000.0f, hiCutParameter->get()) : 20000.0f;
    const auto coefficients = juce::IIRCoefficients::makeLowPass (rate, (double) cutoff);

    for (auto& filter : hiCutFilters)
        filter.setCoefficients (coefficients);

    // Channel 0 runs through the first filter, and every later channel shares the second.
    for (int channel = 0; channel < renderBuffer.getNumChannels(); ++channel)
        hiCutFilters[channel == 0 ? 0 : 1].processSamples (renderBuffer.getWritePointer (channel), numSamples);

    // Only channels present in both buffers are summed.
    for (int channel = 0; channel < std::min (buffer.getNumChannels(), renderBuffer.getNumChannels()); ++channel)
        buffer.addFrom (channel, 0, renderBuffer, channel, 0, numSamples);
}

/*
 * Plays sampled clicks for scheduled events on a fixed set of voices plus a second set of fading
 * voices, mixes them into a private render buffer, runs that buffer through two hi-cut filters and
 * adds it to the host buffer. prepare must run first to set the rate and size the buffer, and each
 * block then calls beginBlock before render. render splits the block at each event's sample offset
 * and renders every sounding voice up to that point before triggerEvent starts the new one, so a
 * click begins exactly at its offset. When every voice is busy, the earliest-started voice hands
 * its sound to a fading slot, which ramps it out linearly, and the voice is reused. Gains come
 * from the shared settings: a base level per sound, then mute, volume and master.
 */
#include "engine/VoicePool.h"
#include "engine/GainCurves.h"
#include "engine/ProcessorParameters.h"

#include <algorithm>

namespace tandrel
{

namespace
{
    // Fixed starting level per sound before volume and master. Orange and blue share 0.72 and
    // green sits higher at 0.82, while off yields 0.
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
    // The rate is stored before resetHiCutFilters, which reads it to set the cutoff.
    sampleRate = newSampleRate;
    stopAllVoices();
    // Clamping to 1 keeps the buffer at least one channel by one sample, even if the host reports
    // zero.
    renderBuffer.setSize (std::max (1, numChannels), std::max (1, maximumBlockSize));
    renderBuffer.clear();
    resetHiCutFilters();
}

bool VoicePool::isMasterSilent() const noexcept
{
    const auto* masterGainParameter = settings.getMasterGainParameter();

    // With no master parameter the master is never treated as silent, and getRoleGain then uses a
    // master factor of 1.
    if (masterGainParameter == nullptr)
        return false;

    const auto master = masterGainParameter->get();
    // Silent when the value lies below the minimum, or when, after clamping to the maximum, it is
    // at or below the silence level.
    return master < ranges::minimumMasterDb || std::min (master, ranges::maximumMasterDb) <= ranges::silentMasterDb;
}

// Returns 0 as soon as the master is silent, the role is muted or its volume is 0 or less.
// Otherwise it multiplies the base gain by the volume factor and the master factor.
float VoicePool::getRoleGain (SoundRole role, float baseGain) const noexcept
{
    const auto index = (size_t) role;

    if (isMasterSilent())
        return 0.0f;

    if (auto* mute = settings.getMuteParameter (index); mute != nullptr && mute->get())
        return 0.0f;

    const auto* volume = settings.getVolumeParameter (index);
    const auto* masterGainParameter = settings.getMasterGainParameter();
    // Volume is a percentage, so 50 becomes 0.5. A missing parameter falls back to the role's
    // default volume.
    const auto fraction = (volume != nullptr ? volume->get() : tandrel::parameters::defaultVolumes[index]) / 100.0f;

    if (fraction <= 0.0f)
        return 0.0f;

    // Fractions above 1 are clamped, so a volume of 150 acts like 100.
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

// startOrder is left as it is; triggerEvent or takeOverEarliestVoice overwrites it when the voice
// is reused.
void VoicePool::stopVoice (Voice& voice) noexcept
{
    voice.active = false;
    voice.sample.reset();
    voice.position = 0.0;
    voice.increment = 1.0;
    voice.gain = 1.0f;
    voice.fadeRemaining = 0;
    voice.fadeLength = 0;
}

void VoicePool::stopAllVoices() noexcept
{
    for (auto* pool : { &voices, &fadingVoices })
        for (auto& voice : *pool)
            stopVoice (voice);
}

bool VoicePool::anyVoiceSounding() const noexcept
{
    const auto isActive = [] (const Voice& v) { return v.active; };
    return std::any_of (voices.begin(), voices.end(), isActive) || std::any_of (fadingVoices.begin(), fadingVoices.end(), isActive);
}

void VoicePool::updateHiCutFilters() noexcept
{
    for (auto& filter : hiCutFilters)
        filter.setCutoff (ranges::usableSampleRate (sampleRate), (double) settings.getHiCutHz());
}

void VoicePool::resetHiCutFilters() noexcept
{
    for (auto& filter : hiCutFilters)
        filter.reset();

    updateHiCutFilters();
}

// Adds one voice into outputs over [startSample, endSample) and returns how many channel samples
// it wrote above the threshold. The voice stops when its read position passes the sample's end or
// its fade runs out.
int64_t VoicePool::renderVoice (Voice& voice, float* const* outputs, int numChannels, int startSample, int endSample) noexcept
{
    constexpr float audibleThreshold = 0.0000001f;
    int64_t writes = 0;

    if (! voice.active || voice.sample == nullptr)
        return 0;

    const auto& source = voice.sample->buffer;
    const auto numFrames = source.getNumSamples();
    const auto numSourceChannels = source.getNumChannels();

    if (numFrames < 1 || numSourceChannels < 1)
        return 0;

    for (int j = startSample; j < endSample; ++j)
    {
        // Truncating read: the nearest lower frame, no interpolation.
        const auto frame = (int64_t) voice.position;

        if (frame >= numFrames || (voice.fadeLength > 0 && voice.fadeRemaining <= 0))
        {
            stopVoice (voice);
            break;
        }

        auto gain = voice.gain;

        if (voice.fadeLength > 0)
            gain *= (float) voice.fadeRemaining-- / (float) (voice.fadeLength + 1);

        for (int channel = 0; channel < numChannels; ++channel)
        {
            // Output channels beyond the sample's own channels repeat its last channel, so a mono
            // sample feeds both sides of a stereo buffer.
            const auto value = source.getReadPointer (std::min (channel, numSourceChannels - 1))[frame] * gain;
            outputs[channel][j] += value;

            if (std::abs (value) > audibleThreshold)
                ++writes;
        }

        // The increment carries pitch and rate conversion, so the position can fall between
        // frames.
        voice.position += voice.increment;
    }

    return writes;
}

int64_t VoicePool::renderActiveVoices (juce::AudioBuffer<float>& buffer, int startSample, int endSample) noexcept
{
    // An empty or reversed segment renders nothing and leaves voice positions unchanged.
    if (endSample <= startSample)
        return 0;

    const auto numChannels = buffer.getNumChannels();
    auto* const* outputs = buffer.getArrayOfWritePointers();
    int64_t writes = 0;

    for (auto* pool : { &voices, &fadingVoices })
        for (auto& voice : *pool)
            writes += renderVoice (voice, outputs, numChannels, startSample, endSample);

    return writes;
}

// Called only when no voice is free. It moves the oldest click into a fading slot and returns the
// emptied voice for reuse.
VoicePool::Voice& VoicePool::takeOverEarliestVoice() noexcept
{
    auto& earliest = *std::min_element (voices.begin(), voices.end(),
                                        [] (const Voice& a, const Voice& b) { return a.startOrder < b.startOrder; });

    // Its sound goes on in a fading slot: a free one, else the one closest to silence, cut short.
    auto& fading = *std::min_element (fadingVoices.begin(), fadingVoices.end(), [] (const Voice& a, const Voice& b)
                                      { return (a.active ? a.fadeRemaining + 1 : 0) < (b.active ? b.fadeRemaining + 1 : 0); });

    stopVoice (fading);
    // At least one sample of fade, so a tiny fade time still ramps and then stops.
    const auto fadeLength = std::max (1, (int) std::lround (takeOverFadeSeconds * ranges::usableSampleRate (sampleRate)));
    fading.sample = std::move (earliest.sample);
    fading.position = earliest.position;
    fading.increment = earliest.increment;
    fading.gain = earliest.gain;
    fading.startOrder = earliest.startOrder;
    fading.fadeLength = fadeLength;
    fading.fadeRemaining = fadeLength;
    fading.active = fading.sample != nullptr;

    // Stopped only after its sample has moved to the fading slot, so the sound carries on there.
    stopVoice (earliest);
    return earliest;
}

// A missing or empty sample is checked before the gain, so a sound with neither counts only as
// missing.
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
    // A NaN or infinite pitch setting falls back to no transposition.
    const auto semitones = std::isfinite (pitch) ? ranges::clampPitchSemitones (pitch) : 0.0f;
    const auto ratio = std::pow (2.0, (double) semitones / ranges::semitonesPerOctave);

    auto freeVoice = std::find_if (voices.begin(), voices.end(), [] (const Voice& v) { return ! v.active; });

    // Every voice busy: the earliest click makes way, counted where dropped clicks used to be.
    if (freeVoice == voices.end())
        ++stats.unavailableVoices;

    auto& voice = freeVoice != voices.end() ? *freeVoice : takeOverEarliestVoice();
    // At ratio 1, a 48000 Hz sample on a 44100 Hz host gives an increment of about 1.088, which
    // keeps the original pitch.
    voice.increment = ratio * sample->sampleRate / ranges::usableSampleRate (sampleRate);
    voice.sample = std::move (sample);
    voice.position = 0.0;
    voice.gain = gain;
    // The counter only grows, so takeOverEarliestVoice can pick the oldest click by comparing
    // startOrder values.
    voice.startOrder = nextStartOrder++;
    voice.active = true;
    ++stats.voicesStarted;
}

void VoicePool::beginBlock (int numChannels, int numSamples)
{
    // Grows only when a block needs more than any before (a host exceeding its announced block size).
    renderBuffer.setSize (numChannels, numSamples, false, false, true);
    // Voices add into the buffer, so it must start each block at zero.
    renderBuffer.clear();

    if (isMasterSilent())
    {
        // Stopping here, before render, means a silenced master cuts clicks that are already
        // ringing, instead of only blocking new ones.
        stopAllVoices();
        resetHiCutFilters();
    }
}

void VoicePool::render (juce::AudioBuffer<float>& buffer, const ScheduledEvents& events, int numEvents,
                        std::atomic<uint32_t>& lastTriggeredSlot, AudioRenderStats& stats)
{
    const auto numSamples = buffer.getNumSamples();
    // Voices still ringing from the previous block count as sound, so the filter is not skipped
    // while they play.
    auto clicksSounded = anyVoiceSounding();
    int position = 0;

    for (int i = 0; i < numEvents; ++i)
    {
        const auto& event = events[(size_t) i];
        // Offsets outside the block are clamped to its edges: a negative offset triggers at 0 and
        // one past the end triggers at the last boundary.
        const auto offset = juce::jlimit (0, numSamples, event.sampleOffset);

        stats.renderedSampleWrites += renderActiveVoices (renderBuffer, position, offset);
        position = offset;
        // Published for every event, audible or not, before any triggering.
        lastTriggeredSlot.store (packTriggeredSlot (event));

        if (event.audible)
        {
            triggerEvent (event, stats);
            ++stats.triggersScheduled;
            clicksSounded = clicksSounded || stats.voicesStarted > 0;
        }
    }

    stats.renderedSampleWrites += renderActiveVoices (renderBuffer, position, numSamples);
    // Counts the main voices only, not the fading ones.
    stats.activeVoices = (int) std::count_if (voices.begin(), voices.end(), [] (const Voice& v) { return v.active; });

    filterAndAddClicks (buffer, numSamples, clicksSounded);
}

// Filters only the click mix in renderBuffer, then adds it onto the host channels they share.
void VoicePool::filterAndAddClicks (juce::AudioBuffer<float>& buffer, int numSamples, bool clicksSounded) noexcept
{
    // Coefficients follow the hi-cut setting every block, so a changed cutoff applies from the
    // next block on.
    updateHiCutFilters();

    // Silence through a settled filter is silence: nothing to filter, nothing to add.
    if (! clicksSounded && std::all_of (hiCutFilters.begin(), hiCutFilters.end(), [] (const HiCutFilter& f) { return f.isSettled(); }))
    {
        // Resetting here drops leftover filter state, so the next click starts from a clean
        // filter.
        for (auto& filter : hiCutFilters)
            filter.reset();

        return;
    }

    // The hi-cut shapes the clicks only: the host's own signal is added back untouched below.
    for (int channel = 0; channel < renderBuffer.getNumChannels(); ++channel)
        hiCutFilters[channel == 0 ? 0 : 1].process (renderBuffer.getWritePointer (channel), numSamples);

    // Extra host channels receive nothing, and extra render channels are filtered but not added.
    for (int channel = 0; channel < std::min (buffer.getNumChannels(), renderBuffer.getNumChannels()); ++channel)
        buffer.addFrom (channel, 0, renderBuffer, channel, 0, numSamples);
}

} // namespace tandrel

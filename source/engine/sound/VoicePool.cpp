#include "engine/sound/VoicePool.h"
#include "engine/settings/GainCurves.h"
#include "engine/sound/SoundResampler.h"
#include "engine/settings/ProcessorParameters.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tandrel
{

namespace
{
    /** The index of the lowest set bit of a non-zero word. */
    int lowestBit (uint32_t bits) noexcept
    {
        return __builtin_ctz (bits);
    }

    /** Each role's level before volume, mute and master: accent, normal, ghost. */
    constexpr float baseGains[tandrel::numRoles] { 0.72f, 0.82f, 0.72f };
} // namespace

VoicePool::VoicePool (const ClickSettings& settingsToRead, const SampleBank& samplesToPlay)
    : settings (settingsToRead), samples (samplesToPlay)
{
}

void VoicePool::prepare (double newSampleRate, int numChannels, int maximumBlockSize)
{
    sampleRate = newSampleRate;
    stopAllVoices();
    blockSounds = nullptr;
    playableSounds.prepare (ranges::usableSampleRate (sampleRate));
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
    const auto role = roleIndexForSound (sound);
    return role < 0 ? 0.0f : getRoleGain ((SoundRole) role, baseGains[role]);
}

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
    // A voice that does not sound has been stopped already: only the sounding ones need it.
    for (auto sounding = soundingVoices; sounding != 0; sounding &= sounding - 1)
        stopVoice (getVoice (lowestBit (sounding)));

    soundingVoices = 0;
}

VoicePool::Voice& VoicePool::getVoice (int index) noexcept
{
    return index < numVoices ? voices[(size_t) index] : fadingVoices[(size_t) (index - numVoices)];
}

int VoicePool::findVoiceIndex (const Voice& voice) const noexcept
{
    if (&voice >= voices.data() && &voice < voices.data() + numVoices)
        return (int) (&voice - voices.data());

    return numVoices + (int) (&voice - fadingVoices.data());
}

void VoicePool::updateHiCutFilters() noexcept
{
    const auto rate = ranges::usableSampleRate (sampleRate);
    const auto cutoffHz = (double) settings.getHiCutHz();

    // Asked every block; the filters would find nothing new in the same two numbers (a NaN cutoff is
    // never the same, so it reaches them every time, as it always did).
    if (hiCutPassedOn && rate == hiCutRate && cutoffHz == hiCutHz)
        return;

    for (auto& filter : hiCutFilters)
        filter.setCutoff (rate, cutoffHz);

    hiCutPassedOn = true;
    hiCutRate = rate;
    hiCutHz = cutoffHz;
}

void VoicePool::resetHiCutFilters() noexcept
{
    for (auto& filter : hiCutFilters)
        filter.reset();

    updateHiCutFilters();
}

namespace
{
    constexpr float audibleThreshold = 0.0000001f;

    /** What a voice reads this block: output channel c reads channels[c]; frames from
        audibleFrames to numFrames hold only zeros, which add nothing, so they are stepped over. */
    struct SampleFrames
    {
        const float* const* channels;
        int64_t numFrames;
        int64_t audibleFrames;
    };

    /** One voice's frames from startSample until endSample, or until its sample or its fade ends
        (then returns true), with the channel count (0: any) and the fading known to the compiler;
        the voice's gain, rate and sample stay put within the block. */
    template <int fixedChannels, bool fading>
    bool playFrames (VoicePool::Voice& voice, const SampleFrames& sample, float* const* outputs, int numChannels,
                     int startSample, int endSample, int64_t& writes) noexcept
    {
        const auto channels = fixedChannels > 0 ? fixedChannels : numChannels;
        const auto increment = voice.increment;
        const auto voiceGain = voice.gain;
        const auto fadeDivisor = (float) (voice.fadeLength + 1);
        auto position = voice.position;
        auto fadeRemaining = voice.fadeRemaining;
        auto ended = false;

        for (int j = startSample; j < endSample; ++j)
        {
            // Truncating read: the nearest lower frame, no interpolation.
            const auto frame = (int64_t) position;

            if (frame >= sample.numFrames || (fading && fadeRemaining <= 0))
            {
                ended = true;
                break;
            }

            auto gain = voiceGain;

            if constexpr (fading)
                gain *= (float) fadeRemaining-- / fadeDivisor;

            if (frame < sample.audibleFrames)
            {
                for (int channel = 0; channel < channels; ++channel)
                {
                    const auto value = sample.channels[channel][frame] * gain;
                    outputs[channel][j] += value;
                    writes += std::abs (value) > audibleThreshold ? 1 : 0;
                }
            }

            position += increment;
        }

        voice.position = position;
        voice.fadeRemaining = fadeRemaining;
        return ended;
    }

    /** The same for a voice that reads its sample frame by frame (no pitch, the sample at the host's
        rate) and is not fading: its frames follow one another, so each channel is one run of
        multiply-adds that the compiler can vectorise. The position stays a whole number, which
        adding the frames at once keeps exactly as adding one at a time would. */
    template <int fixedChannels>
    bool playFrameRun (VoicePool::Voice& voice, const SampleFrames& sample, float* const* outputs, int numChannels,
                       int startSample, int endSample, int64_t& writes) noexcept
    {
        const auto channels = fixedChannels > 0 ? fixedChannels : numChannels;
        const auto firstFrame = (int64_t) voice.position;
        const auto wanted = endSample - startSample;
        const auto count = (int) std::clamp<int64_t> (sample.numFrames - firstFrame, 0, wanted);
        const auto audibleCount = (int) std::clamp<int64_t> (sample.audibleFrames - firstFrame, 0, count);
        const auto gain = voice.gain;
        int audible = 0;

        for (int channel = 0; channel < channels; ++channel)
        {
            const auto* source = sample.channels[channel] + firstFrame;
            auto* output = outputs[channel] + startSample;

            for (int k = 0; k < audibleCount; ++k)
            {
                const auto value = source[k] * gain;
                output[k] += value;
                audible += std::abs (value) > audibleThreshold ? 1 : 0;
            }
        }

        writes += audible;
        voice.position += (double) count;
        return count < wanted;
    }

    template <int fixedChannels>
    bool playFrames (VoicePool::Voice& voice, const SampleFrames& sample, float* const* outputs, int numChannels,
                     int startSample, int endSample, int64_t& writes) noexcept
    {
        // A whole position inside the sample, tested by a round trip through an integer: std::floor is a
        // library call on the x86-64 baseline, and this runs for every sounding voice every block.
        if (voice.increment == 1.0 && voice.fadeLength == 0 && voice.position >= 0.0
            && voice.position < (double) sample.numFrames && voice.position == (double) (int64_t) voice.position)
            return playFrameRun<fixedChannels> (voice, sample, outputs, numChannels, startSample, endSample, writes);

        if (voice.fadeLength > 0)
            return playFrames<fixedChannels, true> (voice, sample, outputs, numChannels, startSample, endSample, writes);

        return playFrames<fixedChannels, false> (voice, sample, outputs, numChannels, startSample, endSample, writes);
    }
} // namespace

int64_t VoicePool::renderVoice (Voice& voice, float* const* outputs, int numChannels, int startSample, int endSample) noexcept
{
    int64_t writes = 0;

    if (! voice.active || voice.sample == nullptr)
        return 0;

    const auto& source = voice.sample->buffer;
    const auto numFrames = source.getNumSamples();
    const auto numSourceChannels = source.getNumChannels();

    if (numFrames < 1 || numSourceChannels < 1)
        return 0;

    // An output channel beyond the sample's plays its last channel.
    constexpr int maxListedChannels = 8;
    std::array<const float*, maxListedChannels> channels {};
    const auto listedChannels = std::min (numChannels, maxListedChannels);

    for (int channel = 0; channel < listedChannels; ++channel)
        channels[(size_t) channel] = source.getReadPointer (std::min (channel, numSourceChannels - 1));

    const SampleFrames sample { channels.data(), numFrames, voice.sample->getAudibleFrames() };
    auto ended = false;

    if (numChannels == 2)
        ended = playFrames<2> (voice, sample, outputs, numChannels, startSample, endSample, writes);
    else if (numChannels == 1)
        ended = playFrames<1> (voice, sample, outputs, numChannels, startSample, endSample, writes);
    else if (numChannels <= maxListedChannels)
        ended = playFrames<0> (voice, sample, outputs, numChannels, startSample, endSample, writes);
    else
    {
        // More channels than listed: play the listed ones, then the rest, each from the same start.
        const auto start = voice;
        ended = playFrames<0> (voice, sample, outputs, maxListedChannels, startSample, endSample, writes);

        for (int first = maxListedChannels; first < numChannels; first += maxListedChannels)
        {
            auto rest = start;
            const auto count = std::min (maxListedChannels, numChannels - first);

            for (int channel = 0; channel < count; ++channel)
                channels[(size_t) channel] = source.getReadPointer (std::min (first + channel, numSourceChannels - 1));

            playFrames<0> (rest, sample, outputs + first, count, startSample, endSample, writes);
        }
    }

    if (ended)
        stopVoice (voice);

    return writes;
}

int64_t VoicePool::renderActiveVoices (int startSample, int endSample) noexcept
{
    if (endSample <= startSample || soundingVoices == 0)
        return 0;

    const auto numChannels = renderBuffer.getNumChannels();
    auto* const* outputs = renderBuffer.getArrayOfWritePointers();
    int64_t writes = 0;

    for (auto sounding = soundingVoices; sounding != 0; sounding &= sounding - 1)
    {
        const auto index = lowestBit (sounding);
        auto& voice = getVoice (index);
        writes += renderVoice (voice, outputs, numChannels, startSample, endSample);

        if (! voice.active)
            soundingVoices &= ~getVoiceBit (index);
    }

    return writes;
}

int VoicePool::takeOverEarliestVoice() noexcept
{
    auto& earliest = *std::min_element (voices.begin(), voices.end(),
                                        [] (const Voice& a, const Voice& b) { return a.startOrder < b.startOrder; });

    // Its sound goes on in a fading slot: a free one, else the one closest to silence, cut short.
    auto& fading = *std::min_element (fadingVoices.begin(), fadingVoices.end(), [] (const Voice& a, const Voice& b)
                                      { return (a.active ? a.fadeRemaining + 1 : 0) < (b.active ? b.fadeRemaining + 1 : 0); });

    stopVoice (fading);
    const auto fadeLength = std::max (1, (int) std::lround (takeOverFadeSeconds * ranges::usableSampleRate (sampleRate)));
    fading.sample = std::move (earliest.sample);
    fading.position = earliest.position;
    fading.increment = earliest.increment;
    fading.gain = earliest.gain;
    fading.startOrder = earliest.startOrder;
    fading.fadeLength = fadeLength;
    fading.fadeRemaining = fadeLength;
    fading.active = fading.sample != nullptr;

    const auto fadingBit = getVoiceBit (findVoiceIndex (fading));

    if (fading.active)
        soundingVoices |= fadingBit;
    else
    {
        stopVoice (fading);
        soundingVoices &= ~fadingBit;
    }

    stopVoice (earliest);
    return findVoiceIndex (earliest);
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
    const auto hostRate = ranges::usableSampleRate (sampleRate);
    auto increment = SoundResampler::speedRatioForSemitones ((double) semitones) * sample->sampleRate / hostRate;

    // The copy made for this sound at the host's rate plays frame for frame; made for another pitch
    // (a pitch being turned, its new copy still in the making), it plays at the ratio between the two.
    if (blockSounds != nullptr && blockSounds->hostRate == hostRate)
    {
        const auto& playable = blockSounds->roles[(size_t) role];

        if (playable.source == sample && playable.playable != nullptr)
        {
            increment = playable.semitones == semitones
                            ? 1.0
                            : SoundResampler::speedRatioForSemitones ((double) (semitones - playable.semitones))
                                  * playable.playable->sampleRate / hostRate;
            sample = playable.playable;
        }
    }

    // The first voice that does not sound; with every voice busy the earliest click makes way,
    // counted where dropped clicks used to be.
    constexpr auto allVoicesBits = (uint32_t) ((1ull << numVoices) - 1);
    const auto freeVoices = ~soundingVoices & allVoicesBits;

    if (freeVoices == 0)
        ++stats.unavailableVoices;

    const auto index = freeVoices != 0 ? lowestBit (freeVoices) : takeOverEarliestVoice();
    auto& voice = voices[(size_t) index];
    soundingVoices |= getVoiceBit (index);
    voice.increment = increment;
    voice.sample = std::move (sample);
    voice.position = 0.0;
    voice.gain = gain;
    voice.startOrder = nextStartOrder++;
    voice.active = true;
    ++stats.voicesStarted;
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

bool VoicePool::areHiCutFiltersSettled() const noexcept
{
    return std::all_of (hiCutFilters.begin(), hiCutFilters.end(), [] (const HiCutFilter& f) { return f.isSettled(); });
}

void VoicePool::render (juce::AudioBuffer<float>& buffer, const ScheduledEvents& events, int numEvents,
                        uint32_t& lastTriggeredSlot, AudioRenderStats& stats)
{
    const auto numSamples = buffer.getNumSamples();

    // Nothing sounds, nothing starts and the filter has nothing left: the host's signal stays as it is.
    if (numEvents <= 0 && soundingVoices == 0)
    {
        stats.activeVoices = 0;
        filterAndAddClicks (buffer, numSamples, false);
        return;
    }

    auto clicksSounded = soundingVoices != 0;
    int position = 0;

    // Only triggers read the set: a block that starts a click moves on to the newest one (and lets a
    // replaced one go); the others cost nothing.
    if (numEvents > 0)
        blockSounds = playableSounds.acquireForAudioThread (blockSounds);

    for (int i = 0; i < numEvents; ++i)
    {
        const auto& event = events[(size_t) i];
        const auto offset = juce::jlimit (0, numSamples, event.sampleOffset);

        stats.renderedSampleWrites += renderActiveVoices (position, offset);
        position = offset;
        lastTriggeredSlot = packTriggeredSlot (event);

        if (event.audible)
        {
            triggerEvent (event, stats);
            ++stats.triggersScheduled;
            clicksSounded = clicksSounded || stats.voicesStarted > 0;
        }
    }

    stats.renderedSampleWrites += renderActiveVoices (position, numSamples);
    stats.activeVoices = juce::countNumberOfBits (soundingVoices & (uint32_t) ((1ull << numVoices) - 1));

    filterAndAddClicks (buffer, numSamples, clicksSounded);
}

void VoicePool::filterAndAddClicks (juce::AudioBuffer<float>& buffer, int numSamples, bool clicksSounded) noexcept
{
    updateHiCutFilters();

    // Silence through a settled filter is silence: nothing to filter, nothing to add.
    if (! clicksSounded && areHiCutFiltersSettled())
    {
        for (auto& filter : hiCutFilters)
            filter.reset();

        return;
    }

    // The hi-cut shapes the clicks only: the host's own signal is added to, never filtered.
    if (renderBuffer.getNumChannels() == 2 && buffer.getNumChannels() == 2)
    {
        const auto hostBufferIsClear = buffer.hasBeenCleared();
        HiCutFilter::processPairAndAdd (hiCutFilters[0], renderBuffer.getWritePointer (0), buffer.getWritePointer (0),
                                        hiCutFilters[1], renderBuffer.getWritePointer (1), buffer.getWritePointer (1),
                                        numSamples, hostBufferIsClear);
        return;
    }

    for (int channel = 0; channel < renderBuffer.getNumChannels(); ++channel)
        hiCutFilters[channel == 0 ? 0 : 1].process (renderBuffer.getWritePointer (channel), numSamples);

    for (int channel = 0; channel < std::min (buffer.getNumChannels(), renderBuffer.getNumChannels()); ++channel)
        buffer.addFrom (channel, 0, renderBuffer, channel, 0, numSamples);
}

} // namespace tandrel

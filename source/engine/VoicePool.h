#pragma once

#include "engine/AudioRenderStats.h"
#include "engine/ClickSettings.h"
#include "engine/SampleBank.h"
#include "engine/ScheduledSlotEvent.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

namespace tandrel
{

//==============================================================================
/**
    Where the clicks sound: a fixed set of voices started by the block's scheduled events,
    each playing its sample at the role's gain and pitch, mixed into a buffer of their own,
    shaped by the hi-cut and added to the host's signal.

    Audio thread only, except getTriggerGainForSound (any thread).
*/
class VoicePool
{
public:
    static constexpr int numVoices = 16;

    /** One sounding click. */
    struct Voice
    {
        SamplePointer sample;
        double position = 0.0;
        double increment = 1.0;
        float gain = 1.0f;
        bool active = false;
    };

    VoicePool (const ClickSettings& settings, const SampleBank& samples);

    /** Sizes the mix buffer and forgets every voice and filter state. */
    void prepare (double sampleRate, int numChannels, int maximumBlockSize);

    void stopAllVoices() noexcept;
    void resetHiCutFilters() noexcept;

    /** Readies the mix buffer for a block; a silent master stops every voice. */
    void beginBlock (int numChannels, int numSamples);

    /** Starts the events' voices on their samples, renders every voice, and adds the filtered mix
        to the buffer. Publishes each event's slot, as it passes, in lastTriggeredSlot. */
    void render (juce::AudioBuffer<float>& buffer, const ScheduledEvents& events, int numEvents,
                 std::atomic<uint32_t>& lastTriggeredSlot, AudioRenderStats& stats);

    /** The trigger gain of a sound: base level through volume, mute and master. */
    float getTriggerGainForSound (SubdivisionSound sound) const;

private:
    float getRoleGain (SoundRole role, float baseGain) const noexcept;
    bool isMasterSilent() const noexcept;
    juce::IIRCoefficients makeHiCutCoefficients() const noexcept;
    int64_t renderActiveVoices (juce::AudioBuffer<float>& buffer, int startSample, int endSample) noexcept;
    void triggerEvent (const ScheduledSlotEvent& event, AudioRenderStats& stats);

    const ClickSettings& settings;
    const SampleBank& samples;
    double sampleRate = ranges::fallbackSampleRate;

    std::array<Voice, numVoices> voices;
    juce::AudioBuffer<float> renderBuffer;
    std::array<juce::IIRFilter, 2> hiCutFilters;
};

} // namespace tandrel

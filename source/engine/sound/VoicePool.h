#pragma once

#include "engine/sound/AudioRenderStats.h"
#include "engine/settings/ClickSettings.h"
#include "engine/sound/HiCutFilter.h"
#include "engine/sound/PlayableSounds.h"
#include "engine/sound/SampleBank.h"
#include "engine/timing/ScheduledSlotEvent.h"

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

    A new click always sounds: with every voice busy it takes over the voice that started
    earliest, whose sound moves to a fading slot and ramps out over takeOverFadeSeconds
    while the new click starts on its own sample.

    A block in which no voice sounds, none starts and the hi-cut has settled costs a few
    comparisons: no per-sample loop and no filter. While voices sound, each voice's sample
    channels, gain and read rate are taken once per block, and the per-sample loop is chosen
    for the channel count and for fading or not, so that it holds nothing else.

    Audio thread only, except getTriggerGainForSound (any thread).
*/
class VoicePool
{
public:
    static constexpr int numVoices = 16;

    /** How long a taken-over click takes to fade out: short, yet long enough not to click itself. */
    static constexpr double takeOverFadeSeconds = 0.0015;

    /** One sounding click. */
    struct Voice
    {
        SamplePointer sample;
        double position = 0.0;
        double increment = 1.0;
        float gain = 1.0f;
        bool active = false;
        /** When it started, counted in triggers: the smallest is the earliest. */
        uint64_t startOrder = 0;
        /** Samples left of a take-over fade, and its length; 0 for a voice that is not fading. */
        int fadeRemaining = 0;
        int fadeLength = 0;
    };

    VoicePool (const ClickSettings& settings, const SampleBank& samples);

    /** Sizes the mix buffer, forgets every voice and filter state, and makes the roles' sounds
        playable at the rate. */
    void prepare (double sampleRate, int numChannels, int maximumBlockSize);

    void stopAllVoices() noexcept;
    void resetHiCutFilters() noexcept;

    /** Readies the mix buffer for a block; a silent master stops every voice. */
    void beginBlock (int numChannels, int numSamples);

    /** Starts the events' voices on their samples, renders every voice, and adds the filtered mix
        to the buffer. Writes each event's slot, as it passes, into lastTriggeredSlot. */
    void render (juce::AudioBuffer<float>& buffer, const ScheduledEvents& events, int numEvents,
                 uint32_t& lastTriggeredSlot, AudioRenderStats& stats);

    /** The trigger gain of a sound: base level through volume, mute and master. */
    float getTriggerGainForSound (SubdivisionSound sound) const;

    /** The roles' sounds at the host's rate and pitch (for bringing them up to date at once). */
    PlayableSounds& getPlayableSounds() noexcept { return playableSounds; }

private:
    float getRoleGain (SoundRole role, float baseGain) const noexcept;
    bool isMasterSilent() const noexcept;
    void updateHiCutFilters() noexcept;
    bool areHiCutFiltersSettled() const noexcept;
    void filterAndAddClicks (juce::AudioBuffer<float>& buffer, int numSamples, bool clicksSounded) noexcept;
    int64_t renderActiveVoices (int startSample, int endSample) noexcept;
    /** Plays the voice from startSample to endSample or until it ends; returns its audible writes. */
    static int64_t renderVoice (Voice& voice, float* const* outputs, int numChannels, int startSample, int endSample) noexcept;
    static void stopVoice (Voice& voice) noexcept;
    Voice& getVoice (int index) noexcept;
    static uint32_t getVoiceBit (int index) noexcept { return 1u << (unsigned) index; }
    int findVoiceIndex (const Voice& voice) const noexcept;
    int takeOverEarliestVoice() noexcept;
    void triggerEvent (const ScheduledSlotEvent& event, AudioRenderStats& stats);

    const ClickSettings& settings;
    const SampleBank& samples;
    double sampleRate = ranges::fallbackSampleRate;
    PlayableSounds playableSounds { settings, samples };
    /** The playable sounds the block's triggers read; null before the first preparation. */
    const PlayableSoundSet* blockSounds = nullptr;

    std::array<Voice, numVoices> voices;
    /** Taken-over clicks ramping out; as many as voices, so a take-over rarely cuts a fade short. */
    std::array<Voice, numVoices> fadingVoices;
    /** Bit i for voices[i] and bit numVoices + i for fadingVoices[i], set while that voice sounds:
        the voices render in this order, so every sample sums them in the same order. */
    uint32_t soundingVoices = 0;
    static_assert (2 * numVoices <= 32, "one bit per voice");
    uint64_t nextStartOrder = 0;
    juce::AudioBuffer<float> renderBuffer;
    /** The first for channel 0, the second for every other channel. */
    std::array<HiCutFilter, 2> hiCutFilters;
    /** The rate and cutoff the filters were given last. */
    bool hiCutPassedOn = false;
    double hiCutRate = 0.0, hiCutHz = 0.0;
};

} // namespace tandrel

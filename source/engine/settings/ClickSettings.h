#pragma once

#include "model/SoundRole.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace tandrel
{

//==============================================================================
/**
    Everything the musician sets: the eight host parameters and the plain settings that
    live only in the saved state (sample choices, custom-sample flags, pitch, swing, pocket,
    double time).

    The plain settings are atomics: the editor writes them on the message thread and the
    audio thread reads them once per block. Writers of swing and pocket store values already
    clamped; readers clamp again, so a stray value can never reach the audio.
*/
class ClickSettings
{
public:
    /** Every plain setting at its default; the parameters come with createParameters. */
    ClickSettings();

    /** Creates the eight host parameters in the order hosts know them (volumes, master, hi-cut,
        mutes) and adds them to the processor, which owns them from then on. */
    void createParameters (juce::AudioProcessor& processor);

    //==============================================================================
    // Host parameters (null until createParameters)

    juce::AudioParameterFloat* getVolumeParameter (size_t role) const noexcept { return volumeParameters[role]; }
    juce::AudioParameterBool* getMuteParameter (size_t role) const noexcept { return muteParameters[role]; }
    const std::array<juce::AudioParameterBool*, numRoles>& getMuteParameters() const noexcept { return muteParameters; }
    juce::AudioParameterFloat* getMasterGainParameter() const noexcept { return masterGainParameter; }
    juce::AudioParameterFloat* getHiCutParameter() const noexcept { return hiCutParameter; }

    /** The hi-cut frequency, kept inside its range; the top of the range when there is no parameter. */
    float getHiCutHz() const noexcept;

    //==============================================================================
    // Plain settings (any thread)

    /** The role's bundled sample, an index into the bundled list (unclamped: readers clamp). */
    int getSampleChoice (size_t role) const noexcept { return sampleChoices[role].load(); }
    void setSampleChoice (size_t role, int choice) noexcept { sampleChoices[role].store (choice); }

    /** Whether the role asks for its custom sample (it plays it only when that sample is usable). */
    bool getUseCustomSample (size_t role) const noexcept { return useCustomSample[role].load(); }
    void setUseCustomSample (size_t role, bool use) noexcept { useCustomSample[role].store (use); }

    /** The role's pitch as stored; the voices clamp it to the pitch range. */
    float getPitchSemitones (size_t role) const noexcept { return pitchSemitones[role].load(); }
    /** Setters of the plain settings return true when the value changed, so that an editor tells the host
        about real edits only. */
    bool setPitchSemitones (size_t role, float semitones) noexcept { return pitchSemitones[role].exchange (semitones) != semitones; }

    int getSwingAmount() const noexcept { return swingAmount.load(); }
    bool setSwingAmount (int amount) noexcept { return swingAmount.exchange (amount) != amount; }

    int getPocketOffsetMs() const noexcept { return pocketOffsetMs.load(); }
    bool setPocketOffsetMs (int milliseconds) noexcept { return pocketOffsetMs.exchange (milliseconds) != milliseconds; }

    /** The requested double time; the audio thread applies it at the next bar line. */
    bool getDoubleTimeEnabled() const noexcept { return doubleTimeEnabled.load(); }
    bool setDoubleTimeEnabled (bool enabled) noexcept { return doubleTimeEnabled.exchange (enabled) != enabled; }

    /** The bundled choice a role starts with, and falls back to when a saved one is unusable. */
    static int getDefaultSampleChoice (SoundRole role);

private:
    std::array<juce::AudioParameterFloat*, numRoles> volumeParameters {};
    juce::AudioParameterFloat* masterGainParameter = nullptr;
    juce::AudioParameterFloat* hiCutParameter = nullptr;
    std::array<juce::AudioParameterBool*, numRoles> muteParameters {};

    std::array<std::atomic<int>, numRoles> sampleChoices;
    std::array<std::atomic<bool>, numRoles> useCustomSample;
    std::array<std::atomic<float>, numRoles> pitchSemitones;
    std::atomic<int> swingAmount { 0 };
    std::atomic<int> pocketOffsetMs { 0 };
    std::atomic<bool> doubleTimeEnabled { false };

    JUCE_DECLARE_NON_COPYABLE (ClickSettings)
};

} // namespace tandrel

#pragma once

#include "engine/sound/BundledSampleLibrary.h"
#include "engine/settings/ClickSettings.h"
#include "engine/sound/LoadedSample.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <memory>
#include <mutex>
#include <vector>

namespace tandrel
{

//==============================================================================
/**
    The sounds the roles can play: the bundled samples, shared read-only with every other
    instance, and one custom sample per role. Tells the voices which sample a sound plays now, from the settings' choices.

    Custom samples are swapped through atomic shared pointers; a replaced one is parked on a
    retire list so that the audio thread, which may still hold it, never frees it.
*/
class SampleBank
{
public:
    explicit SampleBank (const ClickSettings& settings);

    /** Plays the library's bundled samples; they are shared, not copied. */
    void useBundledSamples (const BundledSampleLibrary& library);

    /** The sample a sound's role plays now, or null. Audio thread and diagnostics. */
    SamplePointer getSampleForSound (SubdivisionSound sound) const;
    /** True when the role is set to its custom sample and that sample is usable. */
    bool isUsingCustomSample (SoundRole role) const;
    /** The role's custom sample (used or not), or null. */
    SamplePointer getCustomSample (SoundRole role) const;
    /** Swaps in a role's custom sample (null clears it); the old one is retired. Message thread. */
    void setCustomSample (SoundRole role, SamplePointer sample);
    /** Frees retired custom samples that nothing holds any more. Message thread. */
    void collectRetiredSamples();
    size_t getNumRetiredSamples() const;

    const std::vector<SamplePointer>& getBundledSamples() const noexcept { return bundledSamples; }
    juce::AudioFormatManager& getFormatManager() noexcept { return formatManager; }

    /** Decodes, checks, normalises and encodes a user's audio file. */
    static juce::Result createCustomSampleFromReader (std::unique_ptr<juce::AudioFormatReader> reader,
                                                      const juce::String& fileName,
                                                      const juce::MemoryBlock* sourceData,
                                                      SamplePointer& result);
    /** Writes the sample as 24-bit FLAC into the block. */
    static bool encodeCustomSampleForState (const LoadedSample& sample, juce::MemoryBlock& block);

    static constexpr double maxCustomSampleSeconds = 5.0;
    static constexpr size_t maxEncodedSampleBytes = 8388608;
    static constexpr float silenceThreshold = 0.000001f;
    static constexpr float normalisedPeak = BundledSampleLibrary::normalisedPeak;
    /** The highest custom-sample rate accepted: with the length limit it bounds what a file
        header can make us allocate. */
    static constexpr double maxCustomSampleRate = 768000.0;

private:
    const ClickSettings& settings;
    juce::AudioFormatManager formatManager;

    std::vector<SamplePointer> bundledSamples;
    std::array<SamplePointer, numRoles> customSamples;
    mutable std::mutex retiredSamplesLock;
    std::vector<SamplePointer> retiredSamples;

    JUCE_DECLARE_NON_COPYABLE (SampleBank)
};

} // namespace tandrel

/*
 * Chooses the sample each subdivision sound plays and holds one custom sample per role.
 * getLoadedSampleForSound prefers an enabled, non-empty custom sample and otherwise falls back to
 * that role's bundled choice. Custom samples are read and replaced through atomic shared-pointer
 * loads and exchanges. Each replaced sample is parked in retiredSamples under retiredSamplesLock
 * until collectRetiredSamples finds that nothing else still refers to it.
 */
#include "engine/PluginProcessor.h"
#include "engine/BundledSampleLibrary.h"

namespace
{
    // A sample counts only if the pointer is set and its buffer has at least one frame, so an
    // empty buffer is treated as no sample.
    bool isUsable (const TandrelTestAudioProcessor::SamplePointer& sample) noexcept
    {
        return sample != nullptr && sample->buffer.getNumSamples() > 0;
    }

    // Maps the three audible sounds to role slots 0, 1 and 2. Off, or any value not listed, gives
    // -1, which callers turn into an empty pointer.
    int roleIndexForSound (tandrel::SubdivisionSound sound) noexcept
    {
        switch (sound)
        {
            case tandrel::SubdivisionSound::orange: return 0;
            case tandrel::SubdivisionSound::green:  return 1;
            case tandrel::SubdivisionSound::blue:   return 2;
            case tandrel::SubdivisionSound::off:    break;
        }

        return -1;
    }
} // namespace

TandrelTestAudioProcessor::SamplePointer TandrelTestAudioProcessor::getLoadedSampleForSound (tandrel::SubdivisionSound sound) const
{
    const auto role = roleIndexForSound (sound);

    if (role < 0)
        return {};

    // Example: green with its custom flag set but an empty custom buffer skips this branch and
    // returns the bundled choice for slot 1, or an empty pointer if that one is unusable too.
    if (useCustomSample[(size_t) role].load())
        if (auto custom = std::atomic_load (&customSamples[(size_t) role]); isUsable (custom))
            return custom;

    if (bundledSamples.empty())
        return {};

    const auto& bundled = bundledSamples[(size_t) tandrel::clampBundledChoice (sampleChoices[(size_t) role].load())];
    return isUsable (bundled) ? bundled : SamplePointer {};
}

bool TandrelTestAudioProcessor::isUsingCustomSample (SoundRole role) const
{
    const auto index = static_cast<int> (role);

    if (index < 0 || index >= numRoles)
        return false;

    // True only when the role would actually play its custom sample. The flag alone is not enough
    // if the stored sample is missing or empty.
    return useCustomSample[(size_t) index].load() && isUsable (std::atomic_load (&customSamples[(size_t) index]));
}

TandrelTestAudioProcessor::SamplePointer TandrelTestAudioProcessor::getCustomSample (SoundRole role) const
{
    const auto index = static_cast<int> (role);

    if (index < 0 || index >= numRoles)
        return {};

    return std::atomic_load (&customSamples[(size_t) index]);
}

void TandrelTestAudioProcessor::setCustomSample (SoundRole role, SamplePointer sample)
{
    const auto index = static_cast<int> (role);

    if (index < 0 || index >= numRoles)
        return;

    auto previous = std::atomic_exchange (&customSamples[(size_t) index], std::move (sample));

    if (previous != nullptr)
    {
        // A voice may still be playing the old sample: park it here so that the audio
        // thread is never the one that frees it.
        const std::lock_guard<std::mutex> lock (retiredSamplesLock);

        // The same pointer is parked only once. Two entries would each add a reference, so
        // use_count could never fall to 1 and collectRetiredSamples would keep the sample for
        // good.
        if (std::find (retiredSamples.begin(), retiredSamples.end(), previous) == retiredSamples.end())
            retiredSamples.push_back (std::move (previous));
    }
}

void TandrelTestAudioProcessor::collectRetiredSamples()
{
    const std::lock_guard<std::mutex> lock (retiredSamplesLock);

    // A count of 1 means this list holds the only reference, so no voice or role slot still uses
    // the sample, and erasing the entry frees it here.
    retiredSamples.erase (std::remove_if (retiredSamples.begin(), retiredSamples.end(),
                                          [] (const SamplePointer& sample) { return sample.use_count() == 1; }),
                          retiredSamples.end());
}

size_t TandrelTestAudioProcessor::getNumRetiredSamples() const
{
    const std::lock_guard<std::mutex> lock (retiredSamplesLock);
    return retiredSamples.size();
}

juce::Result TandrelTestAudioProcessor::createCustomSampleFromReader (std::unique_ptr<juce::AudioFormatReader>,
                                                                      const juce::String&,
                                                                      const juce::MemoryBlock*,
                                                                      SamplePointer&)
{
    return juce::Result::fail ("The selected file does not contain usable audio.");
}

bool TandrelTestAudioProcessor::encodeCustomSampleForState (const LoadedSample&, juce::MemoryBlock& block)
{
    block.reset();
    return false;
}

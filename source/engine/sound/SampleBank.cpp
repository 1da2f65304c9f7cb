#include "engine/sound/SampleBank.h"
#include "engine/sound/BundledSampleLibrary.h"

#include <cmath>

namespace tandrel
{

namespace
{
    bool isUsable (const SamplePointer& sample) noexcept
    {
        return sample != nullptr && sample->buffer.getNumSamples() > 0;
    }
} // namespace

SampleBank::SampleBank (const ClickSettings& settingsToRead) : settings (settingsToRead)
{
    formatManager.registerBasicFormats();
}

void SampleBank::useBundledSamples (const BundledSampleLibrary& library)
{
    bundledSamples = library.getSamples();
}

SamplePointer SampleBank::getSampleForSound (tandrel::SubdivisionSound sound) const
{
    const auto role = roleIndexForSound (sound);

    if (role < 0)
        return {};

    if (settings.getUseCustomSample ((size_t) role))
        if (auto custom = std::atomic_load (&customSamples[(size_t) role]); isUsable (custom))
            return custom;

    if (bundledSamples.empty())
        return {};

    const auto& bundled = bundledSamples[(size_t) tandrel::clampBundledChoice (settings.getSampleChoice ((size_t) role))];
    return isUsable (bundled) ? bundled : SamplePointer {};
}

bool SampleBank::isUsingCustomSample (SoundRole role) const
{
    const auto index = static_cast<int> (role);

    if (index < 0 || index >= numRoles)
        return false;

    return settings.getUseCustomSample ((size_t) index) && isUsable (std::atomic_load (&customSamples[(size_t) index]));
}

SamplePointer SampleBank::getCustomSample (SoundRole role) const
{
    const auto index = static_cast<int> (role);

    if (index < 0 || index >= numRoles)
        return {};

    return std::atomic_load (&customSamples[(size_t) index]);
}

void SampleBank::setCustomSample (SoundRole role, SamplePointer sample)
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

        if (std::find (retiredSamples.begin(), retiredSamples.end(), previous) == retiredSamples.end())
            retiredSamples.push_back (std::move (previous));
    }
}

void SampleBank::collectRetiredSamples()
{
    const std::lock_guard<std::mutex> lock (retiredSamplesLock);

    retiredSamples.erase (std::remove_if (retiredSamples.begin(), retiredSamples.end(),
                                          [] (const SamplePointer& sample) { return sample.use_count() == 1; }),
                          retiredSamples.end());
}

size_t SampleBank::getNumRetiredSamples() const
{
    const std::lock_guard<std::mutex> lock (retiredSamplesLock);
    return retiredSamples.size();
}

namespace
{
/** "Kick 03.wav" shows as "CUSTOM - KICK 03"; long names are cut so the selector stays narrow. */
juce::String makeCustomSampleDisplayName (const juce::String& fileName)
{
    // Taken as a path but never resolved: a name is all we have, and all we show.
    auto name = juce::File::createFileWithoutCheckingPath (fileName).getFileNameWithoutExtension().trim();

    if (name.isEmpty())
        name = "UNTITLED";

    constexpr int longestShownName = 18;
    constexpr int shortenedLength = 15;

    if (name.length() > longestShownName)
        name = name.substring (0, shortenedLength) + "...";

    return "CUSTOM - " + name.toUpperCase();
}
} // namespace

juce::Result SampleBank::createCustomSampleFromReader (std::unique_ptr<juce::AudioFormatReader> reader,
                                                                      const juce::String& fileName,
                                                                      const juce::MemoryBlock* sourceData,
                                                                      SamplePointer& result)
{
    if (reader == nullptr)
        return juce::Result::fail ("The selected file does not contain usable audio.");

    // A header can claim any rate; past the highest rate audio hardware runs at, the
    // five-second limit would no longer bound the buffer we allocate below.
    const auto sampleRate = reader->sampleRate;

    if (! (sampleRate > 0.0 && sampleRate <= maxCustomSampleRate) || reader->lengthInSamples < 1)
        return juce::Result::fail ("The selected file does not contain usable audio.");

    if (reader->numChannels != 1 && reader->numChannels != 2)
        return juce::Result::fail ("Custom samples must be mono or stereo.");

    if ((double) reader->lengthInSamples / sampleRate > maxCustomSampleSeconds)
        return juce::Result::fail ("Custom samples must be five seconds or shorter.");

    if (reader->lengthInSamples >= (juce::int64) std::numeric_limits<int>::max() + 1)
        return juce::Result::fail ("The selected sample is too long to load.");

    auto sample = std::make_shared<LoadedSample>();
    const auto numFrames = (int) reader->lengthInSamples;
    sample->buffer.setSize ((int) reader->numChannels, numFrames);

    if (! reader->read (&sample->buffer, 0, numFrames, 0, true, true))
        return juce::Result::fail ("Tandrel could not decode the selected audio.");

    // A float file can hold infinities and NaNs: an infinite peak would scale everything to NaN, and a
    // NaN among ordinary values would pass the peak and sound as NaN. They play as silence instead.
    for (int channel = 0; channel < sample->buffer.getNumChannels(); ++channel)
    {
        auto* values = sample->buffer.getWritePointer (channel);

        for (int frame = 0; frame < numFrames; ++frame)
            if (! std::isfinite (values[frame]))
                values[frame] = 0.0f;
    }

    float peak = 0.0f;

    for (int channel = 0; channel < sample->buffer.getNumChannels(); ++channel)
        peak = std::max (peak, sample->buffer.getMagnitude (channel, 0, numFrames));

    if (! (peak > silenceThreshold))
        return juce::Result::fail ("The selected sample is silent.");

    sample->buffer.applyGain (normalisedPeak / peak);
    sample->measureAudibleFrames();

    sample->sampleRate = sampleRate;
    sample->fileName = fileName;
    sample->displayName = makeCustomSampleDisplayName (fileName);
    sample->id = "custom:" + fileName;

    if (sourceData != nullptr)
        sample->encodedData = *sourceData;
    else if (! encodeCustomSampleForState (*sample, sample->encodedData))
        return juce::Result::fail ("Tandrel could not prepare that sample for session saving.");

    if (sample->encodedData.getSize() > maxEncodedSampleBytes)
        return juce::Result::fail ("The compressed custom sample is too large for session storage.");

    result = std::move (sample);
    return juce::Result::ok();
}

bool SampleBank::encodeCustomSampleForState (const LoadedSample& sample, juce::MemoryBlock& block)
{
    block.reset();

    constexpr int bitsPerSample = 24;
    constexpr int defaultQuality = 0;

    auto stream = std::make_unique<juce::MemoryOutputStream> (block, false);
    juce::FlacAudioFormat flac;
    std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (stream.get(), sample.sampleRate,
                                                                           (unsigned int) sample.buffer.getNumChannels(),
                                                                           bitsPerSample, {}, defaultQuality));

    if (writer == nullptr)
        return false; // the stream is still ours and goes with it

    stream.release(); // the writer owns it now

    const auto written = writer->writeFromFloatArrays (sample.buffer.getArrayOfReadPointers(),
                                                       sample.buffer.getNumChannels(),
                                                       sample.buffer.getNumSamples());

    // Deleting the writer finishes the FLAC stream and trims the block to what was written.
    writer.reset();

    return written && ! block.isEmpty();
}

} // namespace tandrel

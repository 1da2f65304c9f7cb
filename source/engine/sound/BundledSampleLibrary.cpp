#include "engine/sound/BundledSampleLibrary.h"

#include "BinaryData.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <limits>

namespace tandrel
{

namespace
{
    /** One entry of the archive as a sample scaled to the common peak; empty when it cannot be read. */
    void decodeEntry (juce::ZipFile& archive, juce::AudioFormatManager& formats, const char* fileName, LoadedSample& sample)
    {
        const auto* entry = archive.getEntry (juce::CharPointer_UTF8 (fileName));

        if (entry == nullptr)
            return;

        std::unique_ptr<juce::InputStream> entryStream (archive.createStreamForEntry (*entry));

        if (entryStream == nullptr)
            return;

        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (entryStream)));

        if (reader == nullptr || reader->lengthInSamples <= 0 || reader->lengthInSamples >= std::numeric_limits<int>::max())
            return;

        const auto numFrames = (int) reader->lengthInSamples;
        sample.buffer.setSize ((int) reader->numChannels, numFrames);

        if (! reader->read (&sample.buffer, 0, numFrames, 0, true, true))
        {
            sample.buffer.setSize (0, 0);
            return;
        }

        float peak = 0.0f;

        for (int channel = 0; channel < sample.buffer.getNumChannels(); ++channel)
            peak = std::max (peak, sample.buffer.getMagnitude (channel, 0, numFrames));

        if (peak > 0.0f)
            sample.buffer.applyGain (BundledSampleLibrary::normalisedPeak / peak);

        sample.measureAudibleFrames();

        sample.sampleRate = reader->sampleRate;
    }
} // namespace

BundledSampleLibrary::BundledSampleLibrary (const void* zipData, size_t zipSize)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    // Read the archive in place: it outlives the library.
    juce::ZipFile archive (new juce::MemoryInputStream (zipData, zipSize, false), true);
    samples.reserve (bundledSampleDefinitions.size());

    for (const auto& definition : bundledSampleDefinitions)
    {
        auto sample = std::make_shared<LoadedSample>();
        sample->id = juce::CharPointer_UTF8 (definition.id);
        sample->displayName = juce::CharPointer_UTF8 (definition.label);
        decodeEntry (archive, formats, definition.fileName, *sample);
        ++numSoundsDecoded;
        samples.push_back (std::move (sample));
    }
}

const BundledSampleLibrary& BundledSampleLibrary::getShared()
{
    // Made by the first caller while any other waits (a static's first use is thread-safe);
    // instances are created on the message thread, never on the audio thread.
    static const BundledSampleLibrary shared (BinaryData::tandrel_samples_zip, (size_t) BinaryData::tandrel_samples_zipSize);
    return shared;
}

} // namespace tandrel

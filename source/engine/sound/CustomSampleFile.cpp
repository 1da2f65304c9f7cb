/*
 * Opens a musician's audio file as a custom sample. createReaderForFile tries each registered
 * format that accepts the file's name until one yields a reader. loadCustomSampleFile checks that
 * the file exists, gets that reader and hands it to SampleBank for the rest of the import.
 */
#include "engine/sound/CustomSampleFile.h"

#include "engine/sound/SampleBank.h"

namespace tandrel
{

std::unique_ptr<juce::AudioFormatReader> createReaderForFile (juce::AudioFormatManager& formats, const juce::File& file)
{
    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
    {
        auto* format = formats.getKnownFormat (i);

        if (format == nullptr || ! format->canHandleFile (file))
            continue;

        // Each try opens a fresh stream, because a format that cannot read the file deletes the
        // stream it was given.
        auto stream = file.createInputStream();

        if (stream == nullptr)
            continue;

        // The format takes the stream and deletes it when it cannot read it.
        if (auto* reader = format->createReaderFor (stream.release(), true))
            return std::unique_ptr<juce::AudioFormatReader> (reader);
    }

    return {};
}

juce::Result loadCustomSampleFile (juce::AudioFormatManager& formats, const juce::File& file, SamplePointer& result)
{
    if (! file.existsAsFile())
        return juce::Result::fail ("The selected audio file no longer exists.");

    auto reader = createReaderForFile (formats, file);

    if (reader == nullptr)
        return juce::Result::fail ("Tandrel could not read that audio format.");

    // Ownership of the reader passes to SampleBank.
    return SampleBank::createCustomSampleFromReader (std::move (reader), file.getFileName(), nullptr, result);
}

} // namespace tandrel

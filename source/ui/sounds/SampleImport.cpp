#include "ui/sounds/SampleImport.h"

namespace tandrel::ui
{

juce::String makeImportFilePattern (const juce::StringArray& extensions)
{
    juce::StringArray patterns;

    for (auto extension : extensions)
    {
        extension = extension.trim();

        if (extension.isEmpty())
            continue;

        patterns.add (extension.startsWithChar ('.') ? "*" + extension : "*." + extension);
    }

    patterns.removeDuplicates (true);

    return patterns.isEmpty() ? juce::String ("*") : patterns.joinIntoString (";");
}

juce::StringArray collectFormatExtensions (juce::AudioFormatManager& formats)
{
    juce::StringArray extensions;

    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
        if (auto* format = formats.getKnownFormat (i))
            extensions.addArray (format->getFileExtensions());

    return extensions;
}

std::unique_ptr<juce::AudioFormatReader> createReaderForFile (juce::AudioFormatManager& formats, const juce::File& file)
{
    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
    {
        auto* format = formats.getKnownFormat (i);

        if (format == nullptr || ! format->canHandleFile (file))
            continue;

        auto stream = file.createInputStream();

        if (stream == nullptr)
            continue;

        // The format takes the stream and deletes it when it cannot read it.
        if (auto* reader = format->createReaderFor (stream.release(), true))
            return std::unique_ptr<juce::AudioFormatReader> (reader);
    }

    return {};
}

} // namespace tandrel::ui

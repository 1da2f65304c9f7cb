/*
 * Turns audio format extensions into an import dialog pattern. For example, {".wav", "WAV", " aiff
 * ", ""} gives "*.wav;*.WAV;*.aiff", then "*.wav;*.aiff", because removing duplicates ignores case
 * and keeps the first.
 */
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

    // Null formats are skipped, and repeated extensions are kept.
    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
        if (auto* format = formats.getKnownFormat (i))
            extensions.addArray (format->getFileExtensions());

    return extensions;
}

} // namespace tandrel::ui

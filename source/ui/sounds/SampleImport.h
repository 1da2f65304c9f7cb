#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

//==============================================================================
/** The file side of importing a custom sample: what the dialog offers and how a file is opened. */
namespace tandrel::ui
{

/** The dialog's file pattern from the extensions the audio formats report (".wav" or "wav"):
    "*.wav;*.aiff", blanks and case-insensitive duplicates dropped, "*" when nothing is left. */
juce::String makeImportFilePattern (const juce::StringArray& extensions);

/** Every extension of every format registered in the manager, in registration order. */
juce::StringArray collectFormatExtensions (juce::AudioFormatManager&);

/** A reader from the first registered format that accepts the file's name and can read it, or null. */
std::unique_ptr<juce::AudioFormatReader> createReaderForFile (juce::AudioFormatManager&, const juce::File&);

} // namespace tandrel::ui

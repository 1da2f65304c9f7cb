#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

//==============================================================================
/** The file side of importing a custom sample: what the dialog offers (the engine opens the file). */
namespace tandrel::ui
{

/** The dialog's file pattern from the extensions the audio formats report (".wav" or "wav"):
    "*.wav;*.aiff", blanks and case-insensitive duplicates dropped, "*" when nothing is left. */
juce::String makeImportFilePattern (const juce::StringArray& extensions);

/** Every extension of every format registered in the manager, in registration order. */
juce::StringArray collectFormatExtensions (juce::AudioFormatManager&);

} // namespace tandrel::ui

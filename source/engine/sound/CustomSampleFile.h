#pragma once

#include "engine/sound/LoadedSample.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace tandrel
{

/** A reader from the first registered format that accepts the file's name and can read it, or null. */
std::unique_ptr<juce::AudioFormatReader> createReaderForFile (juce::AudioFormatManager&, const juce::File&);

/** Opens a user's audio file as a custom sample under the import rules: the first registered
    format that takes the file's name and can read it, then SampleBank's checks, normalisation and
    encoding. Fails with the sentence the editor shows for the same file; the result is set only
    on success. */
juce::Result loadCustomSampleFile (juce::AudioFormatManager& formats, const juce::File& file, SamplePointer& result);

} // namespace tandrel

#pragma once

#include "engine/settings/ClickSettings.h"
#include "engine/sound/SampleBank.h"
#include "model/BeatPattern.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace tandrel
{

//==============================================================================
/**
    The saved state both ways: JUCE's binary wrapper around one TANDREL_STATE document that
    holds the settings, the pattern as stored, the program label and the custom samples
    (FLAC, base-64). Message thread.
*/
class StateCodec
{
public:
    /** What a document restores besides the settings and samples it writes into directly. */
    struct RestoredExtras
    {
        std::optional<BeatPattern> pattern;   ///< as the document has it, not fitted; none when it holds no beats
        int programIndex = 0;
    };

    StateCodec (ClickSettings& settings, SampleBank& samples);

    /** Writes the settings, the stored pattern, the program label and every custom sample. */
    void write (const BeatPattern& storedPattern, int programIndex, juce::MemoryBlock& destination);

    /** Reads a saved block into the settings and samples. Returns nothing, and changes nothing,
        when the block holds no state document. */
    std::optional<RestoredExtras> read (const void* data, int sizeInBytes);

private:
    void writeCustomSamples (juce::XmlElement& root);
    void restoreCustomSamples (const juce::XmlElement& root);

    ClickSettings& settings;
    SampleBank& samples;
};

} // namespace tandrel

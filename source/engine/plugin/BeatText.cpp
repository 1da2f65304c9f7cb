/*
 * Converts one beat's slot sounds to and from comma-separated saved text: reading maps each
 * trimmed token through soundFromSavedWord, and writing joins each sound's toDisplayString.
 */
#include "engine/plugin/BeatText.h"

namespace tandrel
{

std::vector<SubdivisionSound> deserializeBeatPattern (const juce::String& slots)
{
    juce::StringArray tokens;
    tokens.addTokens (slots, ",", "");

    std::vector<SubdivisionSound> beat;

    for (const auto& token : tokens)
    {
        const auto name = token.trim().toStdString();
        // An unrecognised token still takes a slot, as off, so the slot positions keep their
        // order.
        beat.push_back (soundFromSavedWord (name).value_or (SubdivisionSound::off));
    }

    // Keeps every beat at least one slot long.
    if (beat.empty())
        beat.push_back (SubdivisionSound::off);

    // Keeps the first maxSlotsPerBeat slots and drops any later tokens.
    if (beat.size() > (size_t) maxSlotsPerBeat)
        beat.resize ((size_t) maxSlotsPerBeat);

    return beat;
}

juce::String serializeBeatPattern (const std::vector<SubdivisionSound>& slots)
{
    juce::StringArray names;

    for (auto sound : slots)
        names.add (toDisplayString (sound));

    return names.joinIntoString (",");
}

} // namespace tandrel

#pragma once

#include "model/BeatPattern.h"

#include <juce_core/juce_core.h>

namespace tandrel
{

/** One beat from its saved text ("orange,blue"): unknown tokens are off, at most four slots,
    never empty. */
std::vector<SubdivisionSound> deserializeBeatPattern (const juce::String& slots);

/** The saved text of one beat: display names joined with ",". */
juce::String serializeBeatPattern (const std::vector<SubdivisionSound>& slots);

} // namespace tandrel

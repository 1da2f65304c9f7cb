#pragma once

#include <juce_core/juce_core.h>

namespace tandrel::services
{

/** Deepest nesting of arrays and objects that the update feed's shape needs, with ample room. */
constexpr int maxJsonNestingDepth = 64;

/** The deepest nesting of arrays and objects in a JSON text, counted without parsing it:
    brackets inside strings (double- or single-quoted, as JUCE reads both) do not count. A text that is not JSON still gets a number. */
int measureJsonNestingDepth (const juce::String& text);

/** Parses JSON text whose nesting stays within the limit. JUCE's parser recurses once per
    level with no bound of its own, so a text of a few hundred thousand brackets would
    overflow the thread's stack: anything deeper is refused as malformed, unparsed. */
juce::Result parseJsonWithinDepth (const juce::String& text, juce::var& result,
                                   int maximumDepth = maxJsonNestingDepth);

} // namespace tandrel::services

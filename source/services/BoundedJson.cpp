/*
 * Guards JUCE's recursive JSON parser: one scan counts the deepest bracket nesting outside
 * strings, and parseJsonWithinDepth parses a text only when that count stays at or under the
 * limit; for example "[{\"a\":\"]\"}]" counts 2.
 */
#include "services/BoundedJson.h"

#include <algorithm>

namespace tandrel::services
{

int measureJsonNestingDepth (const juce::String& text)
{
    int depth = 0, deepest = 0;
    juce::juce_wchar openQuote = 0;    // JUCE's parser takes single-quoted strings too
    bool escaped = false;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (openQuote != 0)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == openQuote)
                openQuote = 0;

            continue;
        }

        if (c == '"' || c == '\'')
        {
            openQuote = c;
        }
        else if (c == '[' || c == '{')
        {
            deepest = std::max (deepest, ++depth);
        }
        else if (c == ']' || c == '}')
        {
            // A stray closer never drives the depth below zero, so in "]][" the opening bracket
            // still counts as depth 1.
            depth = std::max (0, depth - 1);
        }
    }

    return deepest;
}

juce::Result parseJsonWithinDepth (const juce::String& text, juce::var& result, int maximumDepth)
{
    if (measureJsonNestingDepth (text) > maximumDepth)
    {
        // Cleared so that a refused text leaves no earlier value in the caller's var.
        result = juce::var();
        return juce::Result::fail ("JSON nested deeper than " + juce::String (maximumDepth) + " levels");
    }

    return juce::JSON::parse (text, result);
}

} // namespace tandrel::services

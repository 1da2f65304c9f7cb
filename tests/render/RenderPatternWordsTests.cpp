/*
 * Checks that parseRenderArguments reads --pattern words from both vocabularies, in any letter
 * case, into the same BeatPattern, with "-" and "off" both giving an off slot. Each case parses a
 * full argument list into fresh settings and compares the two-beat pattern it yields.
 */
#include "render/RenderCommandLine.h"
#include "render/RenderSettings.h"

#include <gtest/gtest.h>

// --pattern takes the words saved patterns use (orange, green, blue) and the roles' own names.

TEST (RenderPatternWords, theSavedWordsAndTheRoleNamesNameTheSameSounds)
{
    using S = tandrel::SubdivisionSound;
    struct Case { const char* text; tandrel::BeatPattern expected; };
    const Case cases[] {
        { "orange,blue green,blue", { { S::accent, S::ghost }, { S::normal, S::ghost } } },
        { "accent,ghost normal,ghost", { { S::accent, S::ghost }, { S::normal, S::ghost } } },
        { "Accent,- GREEN,off", { { S::accent, S::off }, { S::normal, S::off } } },
    };

    for (const auto& c : cases)
    {
        // Fresh settings for each case, so a pattern left by an earlier case cannot make a later
        // one pass.
        tandrel::render::RenderSettings settings;
        const auto result = tandrel::render::parseRenderArguments ({ "--pattern", c.text, "--signature", "2/4", "pattern-words.wav" }, settings);
        ASSERT_TRUE (result.wasOk()) << c.text << ": " << result.getErrorMessage();
        ASSERT_TRUE (settings.pattern.has_value()) << c.text;
        EXPECT_EQ (*settings.pattern, c.expected) << c.text;
    }
}

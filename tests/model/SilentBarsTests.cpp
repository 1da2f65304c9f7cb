/*
 * Checks SilentBars, a pair of played and silent bar counts that decides for each bar index
 * whether that bar is muted and reports counts outside one to sixteen.
 */
#include "model/SilentBars.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using tandrel::SilentBars;

TEST (SilentBars, silencesTheBarsAfterThePlayedOnesOverAndOverButNeverTheCountIn)
{
    struct Case
    {
        SilentBars bars;
        const char* pattern;   // from bar -2 (the count-in) on: 'x' played, '.' silent
    };

    // In {2, 1} bars -2 and -1 are the count-in and play, then bars 0 and 1 play and bar 2 is
    // silent, repeating every three bars.
    const Case cases[] = {
        { { 2, 1 }, "xxxx.xx.xx." },
        { { 1, 3 }, "xxx...x...x" },
        { { 4, 4 }, "xxxxxx....xxxx" },
        { { 16, 16 }, "xxxxxxxxxxxxxxxxxx" },
    };

    for (const auto& c : cases)
    {
        std::string heard;

        // Bars run from -2 up to the pattern length less two, so each character lines up with one
        // bar.
        for (int64_t bar = -2; bar < (int64_t) std::string (c.pattern).size() - 2; ++bar)
            heard += c.bars.isSilent (bar) ? '.' : 'x';

        EXPECT_EQ (heard, c.pattern) << c.bars.playedBars << ":" << c.bars.silentBars;
    }

    // With {16, 16} the cycle is 32 bars long: bar 16 is the first silent one and bar 32 starts
    // playing again.
    EXPECT_TRUE ((SilentBars { 16, 16 }).isSilent (16));
    EXPECT_FALSE ((SilentBars { 16, 16 }).isSilent (32));
}

TEST (SilentBars, takesOneToSixteenOfEach)
{
    const std::string problem = "Played and silent bars must each be 1 to 16.";

    EXPECT_FALSE ((SilentBars { 1, 1 }).findProblem());
    EXPECT_FALSE ((SilentBars { 16, 16 }).findProblem());

    // Zero, seventeen and negative counts on either side must each give the same message.
    for (const auto& bars : { SilentBars { 0, 1 }, SilentBars { 1, 0 }, SilentBars { 17, 1 }, SilentBars { 1, 17 }, SilentBars { -1, 4 } })
        EXPECT_EQ (bars.findProblem().value_or (""), problem) << bars.playedBars << ":" << bars.silentBars;
}

} // namespace

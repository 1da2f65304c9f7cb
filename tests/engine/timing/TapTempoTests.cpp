/*
 * Checks tap tempo as a pure function of the tap times handed in. Each case feeds a fresh TapTempo
 * its times in turn and compares the optional returned after every tap with a table: either empty,
 * or a tempo averaged over at most the last four intervals.
 */
#include "engine/timing/TapTempo.h"

#include <gtest/gtest.h>

#include <vector>

// Tap tempo from tap times alone: the class reads no clock.

namespace
{
    struct Case
    {
        const char* name;
        std::vector<double> taps;              // seconds
        // Zero means the tap must return no tempo, because no interval is counted yet.
        std::vector<double> expectedTempi;     // after each tap; 0 for none
    };
}

TEST (TapTempo, followsTheLastTapsAndForgetsThemAfterAPause)
{
    const Case cases[] {
        { "steady at 120", { 0.0, 0.5, 1.0, 1.5, 2.0, 2.5 }, { 0, 120, 120, 120, 120, 120 } },
        // 0.5, 0.6, 0.4: the average interval, not the last one.
        { "uneven taps are averaged", { 10.0, 10.5, 11.1, 11.5 }, { 0, 120, 60.0 * 2 / 1.1, 60.0 * 3 / 1.5 } },
        // Intervals 0.50, 0.55, 0.60, 0.65, 0.70: only the last four count.
        { "a drifting player is followed", { 0.0, 0.5, 1.05, 1.65, 2.3, 3.0 },
          { 0, 120, 60.0 * 2 / 1.05, 60.0 * 3 / 1.65, 60.0 * 4 / 2.3, 60.0 * 4 / 2.5 } },
        { "a pause of more than two seconds starts again", { 0.0, 0.5, 1.0, 3.01, 3.41 }, { 0, 120, 120, 0, 150 } },
        { "a pause of exactly two seconds still counts", { 0.0, 2.0 }, { 0, 30 } },
        { "a clock that goes back starts again", { 5.0, 5.5, 4.0, 4.4 }, { 0, 120, 0, 150 } },
        { "two taps at one time start again", { 1.0, 1.0, 1.25 }, { 0, 0, 240 } },
    };

    for (const auto& c : cases)
    {
        // Each case gets a new tapper, so no taps carry over from the case before.
        tandrel::TapTempo tapper;
        ASSERT_EQ (c.taps.size(), c.expectedTempi.size()) << c.name;

        for (size_t i = 0; i < c.taps.size(); ++i)
        {
            const auto tempo = tapper.tap (c.taps[i]);

            if (c.expectedTempi[i] == 0.0)
            {
                EXPECT_FALSE (tempo.has_value()) << c.name << ", tap " << i;
            }
            else
            {
                ASSERT_TRUE (tempo.has_value()) << c.name << ", tap " << i;
                EXPECT_NEAR (*tempo, c.expectedTempi[i], 1.0e-9) << c.name << ", tap " << i;
            }
        }
    }
}

TEST (TapTempo, resetForgetsEveryTap)
{
    tandrel::TapTempo tapper;
    tapper.tap (0.0);
    tapper.tap (0.5);
    tapper.reset();
    EXPECT_EQ (tapper.getNumTaps(), 0);
    EXPECT_FALSE (tapper.tap (0.9).has_value());
    // The taps at 0.9 and 1.3 are 0.4 s apart, and 60 / 0.4 = 150. No tap from before the reset
    // shares in it.
    EXPECT_NEAR (*tapper.tap (1.3), 150.0, 1.0e-9);
}

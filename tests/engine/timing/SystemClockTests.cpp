#include "engine/timing/Clock.h"

#include <gtest/gtest.h>

#include <cstdint>

// The engine stamps its blocks with the system clock's counter, and the editor and the diagnostics
// compare those stamps with counters of their own: all of them must count the same milliseconds
// as juce::Time::getMillisecondCounter.
TEST (SystemClock, countsTheMillisecondsJuceCounts)
{
    const auto& clock = tandrel::Clock::system();

    for (int i = 0; i < 1000; ++i)
    {
        const auto before = juce::Time::getMillisecondCounter();
        const auto counted = clock.getMillisecondCounter();
        const auto after = juce::Time::getMillisecondCounter();

        // Unsigned differences: right across the counter's wrap as well.
        ASSERT_LE ((uint32_t) (counted - before), (uint32_t) (after - before)) << "reading " << i;
    }
}

#pragma once

#include "engine/timing/Clock.h"

#include <atomic>
#include <cstdint>

namespace tandrel::testing
{

//==============================================================================
/**
    Clocks that stand still until the test moves them. advance() moves all three together, as
    real time does; a test that needs them apart (a counter about to wrap, a wall clock set back)
    sets one reading directly.

    Readings are atomic: the code under test may read them on its own threads while the test
    moves them.
*/
class ManualClock final : public Clock
{
public:
    ManualClock() = default;

    /** Starts the wall clock at the given milliseconds since 1970. */
    explicit ManualClock (juce::int64 startWallMs) : wallMs (startWallMs) {}

    uint32_t getMillisecondCounter() const noexcept override      { return counterMs.load(); }
    double getMillisecondCounterHiRes() const noexcept override   { return hiResMs.load(); }
    juce::int64 getCurrentTimeMillis() const noexcept override    { return wallMs.load(); }

    /** Moves every clock forward by the same time. */
    void advance (juce::int64 ms) noexcept
    {
        counterMs += (uint32_t) ms;
        hiResMs = hiResMs.load() + (double) ms;
        wallMs += ms;
    }

    /** Sets the wall clock to a moment, in whole seconds since 1970. */
    void setCurrentTimeSeconds (juce::int64 seconds) noexcept      { wallMs = seconds * 1000; }

    std::atomic<uint32_t> counterMs { 50000 };
    std::atomic<double> hiResMs { 50000.0 };
    std::atomic<juce::int64> wallMs { 0x18f3a2b4c1dLL };   // 2 May 2024, 16:37:47.165 UTC
};

} // namespace tandrel::testing

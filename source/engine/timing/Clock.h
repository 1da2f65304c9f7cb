#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

#if JUCE_LINUX || JUCE_BSD
 #include <time.h>
#endif

namespace tandrel
{

//==============================================================================
/**
    The clocks the plug-in reads: an uptime counter, a high-resolution counter and the wall
    time. Everything that times something takes a Clock, so that a test can step time by hand
    instead of waiting for it to pass.

    Every read is safe on any thread, the audio thread included: the system clock only reads
    the operating system's counters, and a test's clock must not block either.
*/
class Clock
{
public:
    virtual ~Clock() = default;

    /** Milliseconds since the system started, as juce::Time::getMillisecondCounter: wraps after
        about 49 days, so compare two readings by their unsigned difference. */
    virtual uint32_t getMillisecondCounter() const noexcept = 0;

    /** Milliseconds since the system started with sub-millisecond resolution, as
        juce::Time::getMillisecondCounterHiRes. */
    virtual double getMillisecondCounterHiRes() const noexcept = 0;

    /** Wall-clock milliseconds since 1970 (UTC), as juce::Time::currentTimeMillis. */
    virtual juce::int64 getCurrentTimeMillis() const noexcept = 0;

    /** Wall-clock whole seconds since 1970. */
    juce::int64 getCurrentTimeSeconds() const noexcept  { return getCurrentTimeMillis() / 1000; }

    /** The wall time as a juce::Time. */
    juce::Time getCurrentTime() const noexcept          { return juce::Time (getCurrentTimeMillis()); }

    /** The operating system's clocks; lives as long as the process. */
    static const Clock& system() noexcept;
};

//==============================================================================
/** The operating system's clocks, through JUCE. */
class SystemClock final : public Clock
{
public:
    uint32_t getMillisecondCounter() const noexcept override
    {
       #if JUCE_LINUX || JUCE_BSD
        // The value juce::Time::getMillisecondCounter returns (whole milliseconds of the monotonic
        // clock), without the shared bookkeeping it adds for JUCE's own callers: the audio thread
        // reads this every block.
        timespec now {};
        clock_gettime (CLOCK_MONOTONIC, &now);
        return (uint32_t) ((int64_t) now.tv_sec * 1000 + (int64_t) now.tv_nsec / 1000000);
       #else
        return juce::Time::getMillisecondCounter();
       #endif
    }

    double getMillisecondCounterHiRes() const noexcept override     { return juce::Time::getMillisecondCounterHiRes(); }
    juce::int64 getCurrentTimeMillis() const noexcept override      { return juce::Time::currentTimeMillis(); }
};

inline const Clock& Clock::system() noexcept
{
    static const SystemClock clock;
    return clock;
}

} // namespace tandrel

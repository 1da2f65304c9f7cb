#pragma once

#include <array>
#include <optional>

namespace tandrel
{

//==============================================================================
/**
    Tap tempo: the rate of the last few taps. The caller passes each tap's time (seconds on any
    steady clock), so the class never reads a clock itself.

    The tempo is the average of the intervals between the last taps (up to maxIntervals of them),
    so one uneven tap moves it only a little and a drifting player is followed. A pause of more than
    two seconds, or a time that runs backwards, forgets the taps before it.
*/
class TapTempo
{
public:
    static constexpr int maxIntervals = 4;
    static constexpr double resetAfterSeconds = 2.0;

    /** Registers a tap; returns the taps per minute once two taps belong together, else nothing. */
    std::optional<double> tap (double timeSeconds) noexcept;

    /** Forgets every tap. */
    void reset() noexcept { numTaps = 0; }

    /** The taps that count towards the next tempo (0 after a reset). */
    int getNumTaps() const noexcept { return numTaps; }

private:
    // The most recent taps, oldest first.
    std::array<double, maxIntervals + 1> taps {};
    int numTaps = 0;
};

} // namespace tandrel

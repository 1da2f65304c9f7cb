#pragma once

#include "model/Meter.h"

#include <cstdint>

namespace tandrel
{

/** A time that is a whole sample but came out a hair below it still falls in that sample. */
inline constexpr double sampleTolerance = 1.0e-6;

/** How early positions between tempo changes are reported, in samples: far above the rounding of
    the scheduler's arithmetic, far below anything audible. */
inline constexpr double positionLeadSamples = 1.0e-6;

/** The sample an exact time (in samples, from the start) falls in. */
std::int64_t sampleHolding (double exactSample) noexcept;

/** Samples per quarter note at a tempo in quarter notes per minute. */
double getSamplesPerQuarter (double sampleRate, double bpm) noexcept;

//==============================================================================
/** A stretch of one tempo and one meter on a sample clock: the rules that put a click on its
    exact sample, shared by every transport that plays a tempo map.

    The segment's first sample is the one its exact start falls in, and there the position is
    exactly the segment's quarter note: a block that starts on that sample starts exactly on the
    change. Everywhere else the position is reported positionLeadSamples early, so that the block
    before a change never reaches it and a beat on an exact sample is never rounded down to the
    sample before. */
struct TempoSegment
{
    double startPpq = 0.0;
    double exactStartSample = 0.0;
    std::int64_t startSample = 0;     ///< the sample the exact start falls in
    double bpm = 120.0;
    Meter meter;

    /** The position reported for a sample of this segment. */
    double getPpqAtSample (std::int64_t sample, double sampleRate) const noexcept;

    /** The exact time of a position in this segment, in samples. */
    double getExactSampleAtPpq (double ppq, double sampleRate) const noexcept;

    /** The sample the exact time of a position in this segment falls in. */
    std::int64_t getSampleAtPpq (double ppq, double sampleRate) const noexcept { return sampleHolding (getExactSampleAtPpq (ppq, sampleRate)); }

    /** A segment that starts at a later position with this one's tempo and meter, its exact start
        worked out from this one's, so that rounding never accumulates across changes. */
    TempoSegment continuedAt (double ppq, double sampleRate) const noexcept;
};

} // namespace tandrel

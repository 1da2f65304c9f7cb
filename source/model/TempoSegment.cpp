/*
 * Converts between samples and quarter-note positions within one tempo segment. It chains segments
 * so that each new start is worked out from the unrounded time of the one before.
 */
#include "model/TempoSegment.h"

#include <cmath>

namespace tandrel
{

std::int64_t sampleHolding (double exactSample) noexcept
{
    // For example, 99.9999995 plus the tolerance floors to 100, not 99.
    return (std::int64_t) std::floor (exactSample + sampleTolerance);
}

double getSamplesPerQuarter (double sampleRate, double bpm) noexcept
{
    return sampleRate * 60.0 / bpm;
}

double TempoSegment::getPpqAtSample (std::int64_t sample, double sampleRate) const noexcept
{
    // The segment's own first sample reports the exact start, with no lead.
    if (sample == startSample)
        return startPpq;

    // At 48000 Hz and 120 BPM a quarter is 24000 samples, so 24000 samples past the exact start
    // reports startPpq + 1 minus about 4e-11.
    return startPpq + ((double) sample - exactStartSample - positionLeadSamples) / getSamplesPerQuarter (sampleRate, bpm);
}

double TempoSegment::getExactSampleAtPpq (double ppq, double sampleRate) const noexcept
{
    return exactStartSample + (ppq - startPpq) * getSamplesPerQuarter (sampleRate, bpm);
}

TempoSegment TempoSegment::continuedAt (double ppq, double sampleRate) const noexcept
{
    TempoSegment next = *this;
    next.startPpq = ppq;
    // The unrounded start carries forward; startSample is only its rounding.
    next.exactStartSample = getExactSampleAtPpq (ppq, sampleRate);
    next.startSample = sampleHolding (next.exactStartSample);
    return next;
}

} // namespace tandrel

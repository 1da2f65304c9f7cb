#include "engine/RoundedPositionEstimator.h"
#include "engine/ClickScheduling.h"

#include <algorithm>
#include <cmath>

namespace tandrel
{

namespace
{
    /** Closer than this to the report, an estimate is the report: a host that does not round keeps its exact values. */
    constexpr double sameAsReportPpq = 1.0e-9;
} // namespace

double RoundedPositionEstimator::startRun (double reportedPpq, int64_t timeInSamples, double bpm, double sampleRate) noexcept
{
    runValid = true;
    runStartSample = timeInSamples;
    lastSample = timeInSamples;
    runBpm = bpm;
    runSampleRate = sampleRate;
    lowestStart = reportedPpq;
    highestStart = reportedPpq;
    return reportedPpq;
}

double RoundedPositionEstimator::estimate (double reportedPpq, int64_t timeInSamples, double bpm, double sampleRate) noexcept
{
    if (! (std::isfinite (reportedPpq) && bpm > 0.0 && std::isfinite (bpm) && sampleRate > 0.0 && std::isfinite (sampleRate)))
    {
        runValid = false;
        return reportedPpq;
    }

    if (! runValid || bpm != runBpm || sampleRate != runSampleRate || timeInSamples <= lastSample)
        return startRun (reportedPpq, timeInSamples, bpm, sampleRate);

    // In double precision: any 64-bit sample position is safe, and a run lasts far less than double's exact range.
    const auto advance = ((double) timeInSamples - (double) runStartSample) / sampleRate * bpm / 60.0;
    const auto start = reportedPpq - advance;
    const auto lowest = std::min (lowestStart, start);
    const auto highest = std::max (highestStart, start);

    if (! std::isfinite (advance) || ! (highest - lowest <= scheduling::positionJitterPpq))
        return startRun (reportedPpq, timeInSamples, bpm, sampleRate);

    lowestStart = lowest;
    highestStart = highest;
    lastSample = timeInSamples;

    const auto estimated = (lowest + highest) * 0.5 + advance;
    return std::abs (estimated - reportedPpq) < sameAsReportPpq ? reportedPpq : estimated;
}

} // namespace tandrel

#include "engine/timing/RoundedPositionEstimator.h"
#include "engine/timing/ClickScheduling.h"

#include <algorithm>
#include <cmath>

namespace tandrel
{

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

    // Reports that agree with the samples to within a sample are exact: which sample a host puts its positions
    // on is its own choice (an offline renderer may place a tempo change's first block on the change itself).
    const auto quartersPerSample = bpm / 60.0 / sampleRate;

    if (highest - lowest <= quartersPerSample)
        return reportedPpq;

    return (lowest + highest) * 0.5 + advance;
}

} // namespace tandrel

#include "engine/timing/RoundedPositionEstimator.h"
#include "engine/timing/ClickScheduling.h"
#include "engine/timing/ReportGrids.h"

#include <algorithm>
#include <cmath>

namespace tandrel
{
namespace
{
    // The longest stretch of samples between two reports across which a tempo change is followed tick by tick,
    // and the most ticks it is looked for on.
    constexpr int64_t maxTempoChangeSpan = 16384;
    constexpr double maxTempoChangeCandidates = 4096.0;
} // namespace

void RoundedPositionEstimator::forgetHost() noexcept
{
    runValid = false;
    rampFollower.reset();
    hostError = {};
}

void RoundedPositionEstimator::noteGrid (double reportedPpq) noexcept
{
    runGrid = reportgrids::narrowGrid (runGrid, reportedPpq);
}

double RoundedPositionEstimator::runTolerance() const noexcept
{
    // A report on a grid may lie up to a step from the truth, one way (truncated) or both (rounded).
    return std::max (scheduling::positionJitterPpq, runGrid >= 0 ? reportgrids::steps[runGrid] * (1.0 + reportgrids::onGridTolerance) : 0.0);
}

bool RoundedPositionEstimator::placeAfterTempoChange (double lowestStartBound, double highestStartBound,
                                                      double quartersPerSample, double& start) const noexcept
{
    // Each tick X the old tempo reached between the last run's last report and this run's start is a candidate:
    // the change at X puts this run's start at X plus the new tempo's advance from the change. Candidates lie a
    // fraction of a tick apart; the reports' bounds leave one of them once they have narrowed enough.
    const auto step = reportgrids::steps[tempoChangeGrid];
    const auto oldQuarters = tempoChangeQuartersPerSample;
    const auto span = (double) (runStartSample - tempoChangeFromSample);
    const auto firstTick = std::ceil (tempoChangeFromPpq / step - reportgrids::onGridTolerance);
    const auto lastTick = std::floor ((tempoChangeFromPpq + span * oldQuarters) / step + reportgrids::onGridTolerance);

    // Far beyond any song a tick number no longer counts in whole steps: no candidates there. A few thousand
    // candidates at most (a fast tempo on a fine grid over a long cycle) take microseconds.
    if (! (oldQuarters > 0.0 && std::abs (firstTick) < 1.0e12 && std::abs (lastTick) < 1.0e12
           && lastTick - firstTick < maxTempoChangeCandidates))
        return false;

    int found = 0;

    for (int64_t i = 0; (double) i <= lastTick - firstTick; ++i)
    {
        const auto tick = firstTick + (double) i;
        const auto changeSample = (double) tempoChangeFromSample + (tick * step - tempoChangeFromPpq) / oldQuarters;
        const auto candidate = tick * step + ((double) runStartSample - changeSample) * quartersPerSample;

        if (candidate >= lowestStartBound && candidate <= highestStartBound && ++found == 1)
            start = candidate;
    }

    return found == 1;
}

double RoundedPositionEstimator::startRun (double reportedPpq, int64_t timeInSamples, double bpm, double sampleRate) noexcept
{
    runValid = true;
    runStartSample = timeInSamples;
    lastSample = timeInSamples;
    runBpm = bpm;
    runSampleRate = sampleRate;
    lowestStart = highestStart = lastStart = reportedPpq;
    runGrid = 0;
    noteGrid (reportedPpq);
    return reportedPpq;
}

double RoundedPositionEstimator::estimate (double reportedPpq, int64_t timeInSamples, double bpm, double sampleRate) noexcept
{
    tempo = bpm;
    curve = {};

    if (! (std::isfinite (reportedPpq) && bpm > 0.0 && std::isfinite (bpm) && sampleRate > 0.0 && std::isfinite (sampleRate)))
    {
        runValid = false;
        rampFollower.reset();
        return reportedPpq;
    }

    // The steady runs go on underneath a ramp: they keep what the host shows of its rounding, and take over
    // where the ramp's curve no longer holds the reports.
    const auto steady = estimateSteady (reportedPpq, timeInSamples, bpm, sampleRate);

    const auto wasFollowing = rampFollower.isFollowing();

    if (TempoRampFollower::Followed ramp; rampFollower.follow (reportedPpq, timeInSamples, bpm, sampleRate, hostError, ramp))
    {
        // Before the ramp showed, its first cycles may have passed for a steady tempo and taught a wrong rounding.
        if (! wasFollowing)
            hostError = rampFollower.getRunHostError();

        tempo = ramp.bpm;
        curve = ramp.curve;
        return lastEstimate = ramp.ppq;
    }

    return steady;
}

double RoundedPositionEstimator::estimateSteady (double reportedPpq, int64_t timeInSamples, double bpm, double sampleRate) noexcept
{
    if (! runValid || bpm != runBpm || sampleRate != runSampleRate || timeInSamples <= lastSample)
    {
        // A new tempo while the samples run on, after a run that knew the host's grid: the change lies on a tick
        // of that grid between the last report and this one.
        tempoChangeKnown = runValid && bpm != runBpm && sampleRate == runSampleRate && timeInSamples > lastSample
                        && runGrid >= 0 && timeInSamples - lastSample <= maxTempoChangeSpan;
        tempoChangeGrid = runGrid;
        tempoChangeFromSample = lastSample;
        tempoChangeFromPpq = lastEstimate;
        tempoChangeQuartersPerSample = runBpm / 60.0 / runSampleRate;
        return lastEstimate = startRun (reportedPpq, timeInSamples, bpm, sampleRate);
    }

    // In double precision: any 64-bit sample position is safe, and a run lasts far less than double's exact range.
    const auto quartersPerSample = bpm / 60.0 / sampleRate;
    const auto advance = ((double) timeInSamples - (double) runStartSample) * quartersPerSample;
    const auto start = reportedPpq - advance;

    if (! std::isfinite (advance))
    {
        tempoChangeKnown = false;
        return lastEstimate = startRun (reportedPpq, timeInSamples, bpm, sampleRate);
    }

    // A report that only carries the last one on along the samples (a host that reports now and then, or the
    // second piece of a block the host cut) tells nothing new, and need not lie on any grid.
    const auto continuesLastReport = std::abs (start - lastStart) <= 1.0e-9 * std::max (1.0, std::abs (start));
    const auto previousGrid = runGrid;

    if (! continuesLastReport)
        noteGrid (reportedPpq);

    const auto lowest = std::min (lowestStart, start);
    const auto highest = std::max (highestStart, start);

    if (! (highest - lowest <= runTolerance()))
    {
        runGrid = previousGrid;
        tempoChangeKnown = false;
        return lastEstimate = startRun (reportedPpq, timeInSamples, bpm, sampleRate);
    }

    lowestStart = lowest;
    highestStart = highest;
    lastStart = start;
    lastSample = timeInSamples;

    // The sample line: the position a steady tempo from sample 0 gives. Where it holds, each report's error
    // (truth minus report) is the line's start minus the report's start.
    const auto lineStart = (double) runStartSample * quartersPerSample;
    const auto lowestError = lineStart - highest;
    const auto highestError = lineStart - lowest;
    const auto tick = runTolerance();
    const auto withinTick = lowestError >= -tick - quartersPerSample && highestError <= tick + quartersPerSample;

    // Reports that agree with the samples to within a sample are exact: which sample a host puts its positions
    // on is its own choice (an offline renderer may place a tempo change's first block on the change itself).
    // Unless they all lie on a host's grid with the sample line less than a step away: then they are the same
    // tick every time, because the cycle spans a whole number of ticks, and the line is the truth.
    if (highest - lowest <= quartersPerSample)
        return lastEstimate = runGrid >= 0 && withinTick ? (double) timeInSamples * quartersPerSample : reportedPpq;

    // The line is taken when every error lies within the run's grid and the errors come near zero (a report
    // may always be exact): give or take a sample and half their spread, which narrows as the reports fill in
    // the tick.
    const auto slack = quartersPerSample + 0.5 * (highestError - lowestError);

    if (withinTick && lowestError <= slack && highestError >= -slack)
    {
        hostError.lowest = hostError.known ? std::min (hostError.lowest, lowestError) : lowestError;
        hostError.highest = hostError.known ? std::max (hostError.highest, highestError) : highestError;
        hostError.known = true;
        return lastEstimate = (double) timeInSamples * quartersPerSample;
    }

    // Where the run started lies between the bounds its reports and the host's error give.
    const auto lowestStartBound = highest + (hostError.known ? hostError.lowest : -tick) - quartersPerSample;
    const auto highestStartBound = lowest + (hostError.known ? hostError.highest : tick) + quartersPerSample;

    if (double placed = 0.0; tempoChangeKnown && placeAfterTempoChange (lowestStartBound, highestStartBound, quartersPerSample, placed))
        return lastEstimate = placed + advance;

    // Elsewhere the middle of the bounds, moved by the middle of the error the host has shown (half a tick for
    // a host that truncates, none for one that rounds). Never further from the report than its error reaches.
    const auto bias = hostError.known ? 0.5 * (hostError.lowest + hostError.highest) : 0.0;
    auto estimate = (lowest + highest) * 0.5 + bias + advance;

    if (hostError.known)
        estimate = std::clamp (estimate, reportedPpq + hostError.lowest - quartersPerSample,
                               reportedPpq + hostError.highest + quartersPerSample);

    return lastEstimate = estimate;
}

} // namespace tandrel

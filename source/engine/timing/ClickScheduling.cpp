/*
 * Holds the pure arithmetic of transport sync, with no state between calls: the bar line that
 * anchors the click grid, the bar line after a meter change, the gate that decides whether a block
 * renders, the reason a block re-anchors, and a quarter-note position extrapolated from sample
 * time.
 */
#include "engine/timing/ClickScheduling.h"

#include <algorithm>
#include <cmath>

namespace tandrel::scheduling
{

// A NaN bar start fails the isfinite test, and the range is half open, so a position exactly one
// bar after the bar start belongs to the next bar.
bool barStartHoldsPosition (double positionPpq, bool hasLastBarStart, double lastBarStartPpq, double barLengthPpq) noexcept
{
    return hasLastBarStart && std::isfinite (lastBarStartPpq)
        && lastBarStartPpq <= positionPpq && positionPpq < lastBarStartPpq + barLengthPpq;
}

double getReferenceBarStart (double positionPpq, bool hasLastBarStart, double lastBarStartPpq,
                             double barLengthPpq) noexcept
{
    if (barStartHoldsPosition (positionPpq, hasLastBarStart, lastBarStartPpq, barLengthPpq))
        return lastBarStartPpq;

    // The negated test also rejects a NaN length, which would make the division below infinite or
    // NaN.
    if (! (barLengthPpq > 0.0))
        return 0.0;

    // Example: position 10.5 with a bar of 4 gives floor (2.625) = 2, a bar start at 8.
    return barLengthPpq * std::floor (positionPpq / barLengthPpq);
}

double getBarStartAfterMeterChange (double positionPpq, double previousBarStartPpq, double previousBarLengthPpq) noexcept
{
    if (! (previousBarLengthPpq > 0.0) || ! std::isfinite (previousBarStartPpq))
        return positionPpq;

    // The jitter lets a position rounded just short of a bar line count as on it: start 0, length
    // 4, position 7.9995 gives floor (8.00054 / 4) = 2, a bar at 8 rather than 4.
    const auto bars = std::floor ((positionPpq - previousBarStartPpq + positionJitterPpq) / previousBarLengthPpq);
    const auto barStart = previousBarStartPpq + bars * previousBarLengthPpq;
    return std::isfinite (barStart) ? barStart : positionPpq;
}

PlaybackGate decidePlaybackGate (const GateInputs& inputs) noexcept
{
    if (! inputs.isStandalone && ! inputs.hasPlayHead)   return PlaybackGate::noPlayhead;
    if (! inputs.hasPosition)                            return PlaybackGate::noPosition;
    if (! inputs.isPlaying)                              return PlaybackGate::stopped;
    if (! inputs.hasTempo)                               return PlaybackGate::missingTempo;
    if (! inputs.hasPpq)                                 return PlaybackGate::missingPpq;
    return PlaybackGate::rendering;
}

ResetReason decideResetReason (bool callbackGap, bool wasPlaying, bool expectedPositionValid,
                               double positionPpq, double expectedNextPpq, double blockLengthPpq) noexcept
{
    // Example: a block of 0.1 quarter notes accepts a position within 0.2 of the expected one; the
    // floor keeps some tolerance for a zero-length block.
    const auto tolerance = std::max (2.0 * blockLengthPpq, 0.000001);

    if (callbackGap)                                  return ResetReason::callbackGap;
    if (! wasPlaying)                                 return ResetReason::playbackStart;
    if (! expectedPositionValid)                      return ResetReason::none;
    if (positionPpq < expectedNextPpq - tolerance)    return ResetReason::backwardDiscontinuity;
    if (positionPpq > expectedNextPpq + tolerance)    return ResetReason::forwardDiscontinuity;
    return ResetReason::none;
}

bool extrapolatePpq (double lastPpq, int64_t lastTimeInSamples, int64_t timeInSamples, double bpm,
                     double sampleRate, double& result) noexcept
{
    if (! (sampleRate > 0.0))
        return false;

    // In double precision: a host may report any 64-bit position, and the difference must not overflow.
    const auto seconds = ((double) timeInSamples - (double) lastTimeInSamples) / sampleRate;

    if (! (std::abs (seconds) <= ppqExtrapolationSeconds))
        return false;

    // Example: 0.5 s at 120 BPM moves the position on by 1 quarter note. result is written even
    // when false is returned.
    result = lastPpq + seconds * bpm / 60.0;
    return std::isfinite (result);
}

} // namespace tandrel::scheduling

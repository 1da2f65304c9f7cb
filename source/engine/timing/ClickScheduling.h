#pragma once

#include "engine/timing/PlaybackGate.h"

#include <cmath>
#include <cstdint>

/** The JUCE-free arithmetic of transport sync and click scheduling: pure functions the processor calls. */
namespace tandrel::scheduling
{

/** Longest a dropped host tempo is held, in milliseconds. */
inline constexpr uint32_t tempoHoldMs = 2000;
/** Longest a missing quarter-note position is extrapolated, in seconds of host sample time. */
inline constexpr double ppqExtrapolationSeconds = 2.0;
/** Time between two callbacks from which the grid is re-anchored, in milliseconds. */
inline constexpr uint32_t callbackGapMs = 1000;
/** Tempo of the standalone application's own transport. */
inline constexpr double standaloneBpm = 120.0;
/** Most bars one segment may plan: far above anything a real host produces, a guard against nonsense input. */
inline constexpr int maxBarsPerSegment = 64;

/** Largest disagreement between a host's reported quarter-note position and its sample count that is taken
    for rounding rather than motion: twice the spread of a position rounded to 1/1920 of a quarter (Ardour),
    a fifth of a millisecond at 120 BPM. Within it a position that steps back or forward moves no click. */
inline constexpr double positionJitterPpq = 1.0 / 960.0;

/** The coarsest step a host's position report is taken to be rounded or truncated to (some hosts count 96
    ticks per quarter note). A block that starts no further than this after the last one ended only moved
    on by what the reports could not tell before: the clicks in between still sound. */
inline constexpr double coarsestReportStepPpq = 1.0 / 96.0;

/** Length of one pattern beat in quarter notes: 4 / denominator when the host reported a positive one, else 1.
    Inline, as the next one: every block asks several times. */
inline double getQuarterNotesPerBeat (bool hasTimeSignature, int denominator) noexcept
{
    return hasTimeSignature && denominator > 0 ? 4.0 / (double) denominator : 1.0;
}

/** The quarter-note position anchoring the bar grid: the host's last bar start when it is finite and the
    position lies within that bar, else the whole bars counted from quarter note 0. */
double getReferenceBarStart (double positionPpq, bool hasLastBarStart, double lastBarStartPpq,
                             double barLengthPpq) noexcept;

/** Where the first bar of a new meter starts when the host's bar start does not hold the position: at the
    bar line of the previous meter's grid at or just before the position (the host changes meter at a bar
    line; a position rounded to just before that line still counts as on it). */
double getBarStartAfterMeterChange (double positionPpq, double previousBarStartPpq, double previousBarLengthPpq) noexcept;

/** Whether the host's bar start holds the position: finite, at or before it, and less than a bar before it. */
bool barStartHoldsPosition (double positionPpq, bool hasLastBarStart, double lastBarStartPpq, double barLengthPpq) noexcept;

/** What the play head's position told the gate. */
struct GateInputs
{
    bool isStandalone = false;
    bool hasPlayHead = false;
    bool hasPosition = false;
    bool isPlaying = false;
    bool hasTempo = false;
    bool hasPpq = false;
};

/** The first gate rule that matches: no play head, no position, stopped, no tempo, no position in quarter notes,
    else rendering. */
PlaybackGate decidePlaybackGate (const GateInputs& inputs) noexcept;

/** Why a rendering block re-anchors the grid, or none. */
ResetReason decideResetReason (bool callbackGap, bool wasPlaying, bool expectedPositionValid,
                               double positionPpq, double expectedNextPpq, double blockLengthPpq) noexcept;

/** The sample, counted from the block's first, on which a click at eventPpq sounds: the nearest one to its exact
    time (event - blockStart) * seconds per quarter note * sample rate, the later of two equally near, as a double
    so that any input is safe. A click half a sample before a block's end sounds in the next block; which block
    plays one near the boundary is decided by the placement of the block that comes first (see ClickScheduler). */
inline double getSamplePositionInBlock (double eventPpq, double blockStartPpq, double secondsPerQuarter,
                                        double sampleRate) noexcept
{
    return std::floor ((eventPpq - blockStartPpq) * secondsPerQuarter * sampleRate + 0.5);
}

/** How a block's position bends away from the straight line of its tempo: through a tempo ramp, the position
    runs as p(s) = p_0 + q_0 expm1 (k s) / k from the block's first sample, q_0 the tempo there (quarter notes per
    sample) and k the ramp's rate per sample. A rate of 0 is the straight line. */
struct TempoCurve
{
    double ratePerSample = 0.0;     // k
    double ratePerQuarter = 0.0;    // k / q_0
};

/** getSamplePositionInBlock for a block whose position follows a tempo curve: the nearest sample to the exact
    time log1p (k (event - blockStart) / q_0) / k. A position the curve never reaches (beyond where a ritardando's
    tempo would fall to nothing) lies after any block, one before where an accelerando's would, before any. */
inline double getSamplePositionOnCurve (double eventPpq, double blockStartPpq, double secondsPerQuarter, double sampleRate,
                                        const TempoCurve& curve) noexcept
{
    if (curve.ratePerSample == 0.0)
        return getSamplePositionInBlock (eventPpq, blockStartPpq, secondsPerQuarter, sampleRate);

    const auto x = curve.ratePerQuarter * (eventPpq - blockStartPpq);

    if (! (x > -1.0))
        return eventPpq > blockStartPpq ? HUGE_VAL : -HUGE_VAL;

    return std::floor (std::log1p (x) / curve.ratePerSample + 0.5);
}

/** Whether a click at eventPpq lands at or after a block's end (sample numSamples) by getSamplePositionOnCurve.
    Through a ramp, curveEndPpq (from getCurveEndPpq, one exponential per block) decides every click but those next to
    it without a logarithm each; on a straight line the placement itself decides. */
inline bool isPlacedAtOrAfterEnd (double eventPpq, double blockStartPpq, double secondsPerQuarter, double sampleRate,
                                  int numSamples, const TempoCurve& curve, double curveEndPpq) noexcept
{
    if (curve.ratePerSample != 0.0)
    {
        // Far wider than the rounding of either side, far narrower than a sample.
        const auto undecided = 1.0e-9 * (1.0 + std::abs (curveEndPpq));

        if (eventPpq < curveEndPpq - undecided)
            return false;

        if (eventPpq > curveEndPpq + undecided)
            return true;
    }

    return getSamplePositionOnCurve (eventPpq, blockStartPpq, secondsPerQuarter, sampleRate, curve) >= (double) numSamples;
}

/** Where a block's curve reaches half a sample before its end: the first position placed on sample numSamples. */
inline double getCurveEndPpq (double blockStartPpq, int numSamples, const TempoCurve& curve) noexcept
{
    return curve.ratePerSample == 0.0 ? 0.0
                                      : blockStartPpq + std::expm1 (curve.ratePerSample * (numSamples - 0.5)) / curve.ratePerQuarter;
}

/** Position of the host's ppq extrapolated from the last reported pair, when at most two seconds of sample time
    lie between them; returns false when it may not be extrapolated. */
bool extrapolatePpq (double lastPpq, int64_t lastTimeInSamples, int64_t timeInSamples, double bpm,
                     double sampleRate, double& result) noexcept;

} // namespace tandrel::scheduling

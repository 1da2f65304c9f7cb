#pragma once

#include "engine/timing/TempoRampFollower.h"

#include <cstdint>

namespace tandrel
{

//==============================================================================
/**
    The true quarter-note position behind a host's reports, whatever the host does to them.
    The sample count is exact; the reported position is a measurement that may be exact,
    rounded (Ardour: to 1/1920 of a quarter), truncated (MusE: to 1/384) or a continuation of
    an earlier report (hosts that report only now and then). Nothing here knows any host: the
    reports themselves tell how far they may lie from the truth.

    While the tempo holds and the samples run on, every report r_i at sample s_i bounds the
    position p_0 the run started at: the "start" r_i - k_i (k_i the exact advance since the
    run began) lies within the report's error of p_0. Over a run:
    - The smallest and largest start bound p_0 from both sides; their middle converges on it,
      and is never further from a report than the reports lie from one another.
    - A host whose reports agree with its samples to within a sample is exact and gets its
      own report back, to the bit.
    - When the position is the sample count times the tempo (a steady tempo from sample 0,
      as most songs begin) and the reports allow it, that is the position: exact from the
      first report. The error each report then shows (truth minus report) is what the host's
      rounding does, learned for later runs: a truncating host's reports lie below the truth
      by up to a tick, which shifts the middle of the bounds by half a tick.
    - How coarse a host's tick may be is read from the reports themselves: reports that all
      lie on a grid of 1/96, 1/384, 1/480, 1/960 or 1/1920 of a quarter may disagree by that
      grid's step before the run counts as broken; others by scheduling::positionJitterPpq.

    A run starts afresh with the report itself whenever the tempo or sample rate changes, the
    samples do not move forward, or the reports disagree by more than that: a relocation, a
    loop or a tempo ramp. Where the reports follow a ramp (TempoRampFollower) the ramp's
    position is taken, and its tempo over the block replaces the reported one.

    Audio thread only; no allocation.
*/
class RoundedPositionEstimator
{
public:
    /** Forgets the run: the next report starts a new one. What was learned of the host's rounding stays. */
    void reset() noexcept
    {
        runValid = false;
        rampFollower.reset();
    }

    /** Forgets the host's rounding too. */
    void forgetHost() noexcept;

    /** Takes the report of one block and returns the best estimate of the position at its first sample. */
    double estimate (double reportedPpq, int64_t timeInSamples, double bpm, double sampleRate) noexcept;

    /** The tempo, in quarter notes per minute, that the last estimate's block runs at: the reported one, or a
        ramp's over the block where the reports follow one. */
    double getTempo() const noexcept { return tempo; }

    /** How the last estimate's block bends away from its tempo's line: a ramp's curve, else none. */
    const scheduling::TempoCurve& getTempoCurve() const noexcept { return curve; }

    /** What the reports have shown of the host's error (truth minus report), in quarter notes, once known. */
    const TempoRampFollower::HostError& getHostError() const noexcept { return hostError; }

private:
    double estimateSteady (double reportedPpq, int64_t timeInSamples, double bpm, double sampleRate) noexcept;
    double startRun (double reportedPpq, int64_t timeInSamples, double bpm, double sampleRate) noexcept;
    void noteGrid (double reportedPpq) noexcept;
    double runTolerance() const noexcept;
    bool placeAfterTempoChange (double lowestStartBound, double highestStartBound, double quartersPerSample,
                                double& start) const noexcept;

    bool runValid = false;
    int64_t runStartSample = 0;
    int64_t lastSample = 0;
    double runBpm = 0.0;
    double runSampleRate = 0.0;
    // The smallest and largest report minus its exact advance since runStartSample, and the last one.
    double lowestStart = 0.0;
    double highestStart = 0.0;
    double lastStart = 0.0;
    // The coarsest grid every report of the run lies on (an index into the candidates; -1: none).
    int runGrid = -1;

    // Where the last run left the position, kept through a change of tempo that the samples run on through: a
    // host changes tempo on a tick of its grid, which narrows where the new run starts to a few candidates.
    bool tempoChangeKnown = false;
    int tempoChangeGrid = -1;
    int64_t tempoChangeFromSample = 0;
    double tempoChangeFromPpq = 0.0;
    double tempoChangeQuartersPerSample = 0.0;
    double lastEstimate = 0.0;

    // The host's error as the runs that lay on the sample line showed it.
    TempoRampFollower::HostError hostError;

    TempoRampFollower rampFollower;
    double tempo = 0.0;
    scheduling::TempoCurve curve;
};

} // namespace tandrel

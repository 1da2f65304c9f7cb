#pragma once

#include <cstdint>

namespace tandrel
{

//==============================================================================
/**
    The true quarter-note position behind a host's rounded reports. Some hosts round the position
    they report (Ardour to 1/1920 of a quarter) while their sample count is exact. While the tempo
    holds and the samples run on, every report r_i at sample s_i bounds the position p_0 the run
    started at: p_0 lies within the rounding of r_i - k_i, k_i being the exact advance from s_0 to
    s_i. The middle of the smallest and largest r_i - k_i converges on p_0 without knowing the
    rounding step, and never lies further from a report than the reports lie from each other.

    A run starts afresh with the report itself whenever the tempo or sample rate changes, the
    samples do not move forward, or the reports disagree by more than rounding can explain
    (scheduling::positionJitterPpq): a relocation, a loop or a tempo ramp. While the reports agree
    with the samples to within one sample, the host is taken as exact and gets its own report
    back, to the bit.

    Audio thread only; no allocation.
*/
class RoundedPositionEstimator
{
public:
    /** Forgets the run: the next report starts a new one. */
    void reset() noexcept { runValid = false; }

    /** Takes the report of one block and returns the best estimate of the position at its first sample. */
    double estimate (double reportedPpq, int64_t timeInSamples, double bpm, double sampleRate) noexcept;

private:
    double startRun (double reportedPpq, int64_t timeInSamples, double bpm, double sampleRate) noexcept;

    bool runValid = false;
    int64_t runStartSample = 0;
    int64_t lastSample = 0;
    double runBpm = 0.0;
    double runSampleRate = 0.0;
    // The smallest and largest report minus its exact advance since runStartSample.
    double lowestStart = 0.0;
    double highestStart = 0.0;
};

} // namespace tandrel

#pragma once

#include "support/ClickOracle.h"
#include "support/FakeHost.h"

#include <cmath>

namespace tandrel::testing
{

/**
    A host transport that plays at a steady tempo: its quarter-note position follows its sample position, it
    can relocate, and the engine's clock moves with the audio processed (plus any stall the test adds).
*/
class HostTimeline
{
public:
    HostTimeline (EngineHarness& harnessToUse, double bpmToUse, int numeratorToUse = 4, int denominatorToUse = 4)
        : harness (harnessToUse), bpm (bpmToUse), numerator (numeratorToUse), denominator (denominatorToUse)
    {
        engineClock().counterMs = 1000;
    }

    EngineHarness& harness;
    double bpm;
    int numerator;
    int denominator;
    int64_t sample = 0;         ///< host sample position of the next block
    double ppqOrigin = 0.0;     ///< the position at originSample
    int64_t originSample = 0;
    double barOrigin = 0.0;     ///< where the host's bars are counted from
    int64_t processedSamples = 0;

    double getBarLength() const { return 4.0 / denominator * numerator; }
    double ppqAt (int64_t hostSample) const { return ppqOrigin + (double) (hostSample - originSample) / harness.sampleRate * bpm / 60.0; }
    double ppq() const { return ppqAt (sample); }

    /** Moves the cursor: the next block starts at newPpq. */
    void relocate (double newPpq)
    {
        ppqOrigin = newPpq;
        originSample = sample;
    }

    /** The host's report for the next block, with the last bar start on its own bar grid. */
    HostPosition position() const
    {
        HostPosition p;
        p.bpm = bpm;
        p.ppq = ppq();
        p.timeInSamples = sample;
        p.timeSignature = std::make_pair (numerator, denominator);
        const auto barLength = getBarLength();
        const auto bars = std::floor ((ppq() - barOrigin) / barLength);
        p.lastBarStartPpq = barOrigin + bars * barLength;
        p.barCount = (int64_t) bars;
        return p;
    }

    /** Plays one block with the given report, then advances the host and the clock. */
    void play (int numSamples, const HostPosition& report)
    {
        harness.playHead.position = report;
        harness.process (numSamples);
        sample += numSamples;
        processedSamples += numSamples;
        engineClock().counterMs = 1000u + (uint32_t) std::llround ((double) processedSamples / harness.sampleRate * 1000.0) + stalledMs;
    }

    void play (int numSamples) { play (numSamples, position()); }

    /** The audio callback arrives late: the clock jumps without the host moving. */
    void stall (uint32_t milliseconds)
    {
        stalledMs += milliseconds;
        engineClock().counterMs += milliseconds;
    }

    /** The grid the host's position should click on with the processor's current settings. */
    ClickGrid grid (const BeatPattern& storedPattern) const
    {
        ClickGrid g;
        g.pattern = resizePattern (storedPattern, getBarSignature (true, numerator));
        g.tempo = bpm;
        g.quarterNotesPerBeat = 4.0 / denominator;
        g.anchorPpq = barOrigin;
        g.pocketMs = harness.processor->getSettings().getPocketOffsetMs();
        g.swing = harness.processor->getSettings().getSwingAmount();
        g.doubleTime = harness.processor->readEngineSnapshot().doubleTimeActive;
        return g;
    }

private:
    uint32_t stalledMs = 0;
};

} // namespace tandrel::testing

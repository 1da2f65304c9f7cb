#pragma once

#include "engine/timing/ClickScheduling.h"
#include "engine/timing/Clock.h"
#include "engine/timing/HostTransportState.h"
#include "engine/timing/RoundedPositionEstimator.h"
#include "engine/timing/StandaloneTransport.h"
#include "model/BarPlaybackPlan.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace tandrel
{

//==============================================================================
/**
    Where the host is: reads the play head once per block into the state the block plays by,
    decides whether the block may sound, notices jumps, loops and stalls, and keeps the bar grid
    the clicks are placed on. Other threads learn what it read from the processor's snapshot. The standalone application, whose
    player reports no musical position, follows its own StandaloneTransport instead.

    Threads: everything but readMillisecondCounter and stampAge belongs to the audio thread (or
    to a caller holding it off).
*/
class HostPositionTracker
{
public:
    /** The time a block started, and whether the audio stalled before it. */
    struct BlockTime
    {
        uint32_t nowMs = 0;
        bool callbackGap = false;
    };

    /** Where the pattern's bars are anchored, and the time signature they were anchored for. */
    struct ReferenceGrid
    {
        bool valid = false;
        double barStartPpq = 0.0;
        double barLengthPpq = 0.0;
        int numerator = 4;
        int denominator = 4;
    };

    /** The clock the tracker times blocks by; the system's unless a test steps its own. It must outlive the tracker. */
    void setClock (const Clock& newClock) noexcept { clock = &newClock; }
    uint32_t readMillisecondCounter() const noexcept;

    /** Forgets everything the audio thread tracked (before playback starts). */
    void reset() noexcept;

    /** Stamps the state with the block's time and tells whether the callbacks stalled. */
    BlockTime beginBlock() noexcept;

    /** Reads the play head into the state. While the host plays on at one tempo, the position
        is the estimate behind its rounded reports (RoundedPositionEstimator). */
    HostCaptureResult capture (juce::AudioPlayHead* playHead, double sampleRate, BlockTime time);

    /** Whether a standalone application's play head leaves the musical position to the application's
        own transport: JUCE's standalone player hands over a sample count only. */
    static bool leavesPositionToStandaloneTransport (juce::AudioPlayHead* playHead);

    /** Reads the Standalone's own transport into the state, as a host that reports everything. */
    HostCaptureResult captureStandaloneTransport (const StandaloneTransport::Position& position, uint32_t nowMs);

    /** What the last capture read (ageMs 0). */
    const HostTransportState& getState() const noexcept { return current; }

    /** The millisecond counter when the state was last stamped. */
    uint32_t getStateTimeMs() const noexcept { return lastUpdateMs; }

    /** Works out how old a state stamped at stampedAtMs is at nowMs, and whether that is too old to
        describe the host any more. Any thread. */
    static void stampAge (HostTransportState& state, uint32_t stampedAtMs, uint32_t nowMs) noexcept;

    /** The beats per bar the engine plays: the host's numerator from 1 to maxBarBeats, else 4. */
    TimeSignature getEffectiveTimeSignature() const noexcept;

    /** Whether this block may sound, from what capture delivered. */
    static PlaybackGate decideGate (const HostCaptureResult& capture, const HostTransportState& state,
                                    bool isStandalone) noexcept;

    //==============================================================================
    // Reset detection (audio thread)

    /** Why this rendering block must re-anchor the grid (a stall, a start, a jump or loop), or none. */
    ResetReason detectReset (bool callbackGap, const HostTransportState& state, double blockLengthPpq) const noexcept;
    /** Remembers where the next block should start. */
    void noteRenderedBlock (const HostTransportState& state, double blockLengthPpq) noexcept;
    /** A silent block: the next sounding one starts afresh. */
    void noteGatedBlock (const HostTransportState& state) noexcept;

    //==============================================================================
    // The reference grid (audio thread)

    const ReferenceGrid& getGrid() const noexcept { return grid; }
    /** True when there is no grid, or it was anchored for another time signature. */
    bool gridNeedsAnchoring (const HostTransportState& state) const noexcept;
    /** Anchors the grid on the host's bar start when it holds the position. When it does not and the grid
        was anchored for another meter while playing on, the new meter starts at that grid's bar line;
        otherwise whole bars count from quarter note 0. */
    void anchorGrid (const HostTransportState& state, int numBeats) noexcept;
    void invalidateGrid() noexcept { grid.valid = false; }

    /** The start of the bar the position lies in, for a bar of numBeats pattern beats. */
    static double computeReferenceBarStart (const HostTransportState& state, int numBeats) noexcept;

private:
    void clearTransportFlags() noexcept;

    HostTransportState current;
    uint32_t lastUpdateMs = 0;
    const Clock* clock = &Clock::system();

    // Audio thread only.
    bool wasPlaying = false;
    bool expectedPpqValid = false;
    double expectedNextPpq = 0.0;
    ReferenceGrid grid;
    RoundedPositionEstimator positionEstimator;
    bool lastHostPpqValid = false;
    double lastHostPpq = 0.0;
    int64_t lastHostTimeInSamples = 0;
    bool tempoHoldValid = false;
    uint32_t lastTempoMs = 0;
    bool lastCallbackValid = false;
    uint32_t lastCallbackMs = 0;

    // The Standalone's own transport: its positions follow one another by construction, and each of its
    // runs is a new start.
    bool followingStandaloneTransport = false;
    bool standaloneRunValid = false;
    uint32_t standaloneRunNumber = 0;
};

} // namespace tandrel

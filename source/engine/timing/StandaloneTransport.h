#pragma once

#include "model/TempoSegment.h"

#include <atomic>
#include <cstdint>

namespace tandrel
{

/** A meter the Standalone plays (Meter::isSupported): 1 to maxPatternBeats beats of a whole, half,
    quarter, eighth or sixteenth note. */
using TransportMeter = Meter;

//==============================================================================
/**
    The Standalone application's own transport, in place of a host: a tempo, a meter, an optional
    count-in, and start and stop.

    The message thread asks (setTempo, setMeter, setCountInBars, start, stop) through atomics; the
    audio thread plays. A run always starts on a downbeat at quarter note 0, the count-in bars first.
    A new tempo or meter asked for while running takes over at the next bar line, so no bar is ever
    broken; stop is heard at the next block. Time moves only by the samples processed.

    The tempo counts quarter notes per minute, as hosts report it to plug-ins; the clicks fall on the
    meter's beats (every eighth note in 6/8).

    Positions follow the exact times of the tempo changes: a bar line where the tempo or meter changes
    lies on the sample its exact time falls in, and there the position is exactly the bar line's quarter
    note; elsewhere it is reported a millionth of a sample early, so that a click on an exact sample is
    never rounded down to the sample before.

    The audio thread works in segments: beginSegment applies whatever is due at the current sample and
    says how many samples may be processed before the next change (a bar line where something changes,
    the end of the count-in); getPosition describes the segment's first sample; advance moves on.
*/
class StandaloneTransport
{
public:
    static constexpr double minimumBpm = 20.0;
    static constexpr double maximumBpm = 400.0;
    static constexpr double defaultBpm = 120.0;
    static constexpr int maximumCountInBars = 2;

    /** The tempo in range, at most one decimal; anything that is not a number gives the default. */
    static double clampBpm (double bpm) noexcept;
    static int clampCountInBars (int bars) noexcept;

    //==============================================================================
    // Requests (message thread, or any)

    /** The tempo from the next bar line on (at once while stopped), clamped to 20..400 BPM. */
    void setTempo (double bpm) noexcept;
    double getTempo() const noexcept                 { return requestedBpm.load(); }

    /** The meter from the next bar line on (at once while stopped); an unsupported one is ignored. */
    void setMeter (TransportMeter meter) noexcept;
    TransportMeter getMeter() const noexcept;

    /** Bars of plain beat clicks before the music of the next start: 0, 1 or 2. */
    void setCountInBars (int bars) noexcept;
    int getCountInBars() const noexcept              { return requestedCountInBars.load(); }

    /** Starts a run from a downbeat (the count-in first); a start while running starts again. */
    void start() noexcept;
    /** Stops at the next block: the clicks stop at once. */
    void stop() noexcept;
    /** Whether a run has been asked for (the audio thread follows within a block). */
    bool isStartRequested() const noexcept           { return runRequested.load(); }

    /** What the audio thread last played: running, and in the count-in. Any thread. */
    bool isPlaying() const noexcept                  { return playingNow.load(); }
    bool isCountingIn() const noexcept               { return countingInNow.load(); }

    //==============================================================================
    // Playing (audio thread)

    /** Where the transport stands at one sample. */
    struct Position
    {
        bool playing = false;
        bool countingIn = false;
        /** Counts the runs: a new number is a new start. */
        uint32_t runNumber = 0;
        double bpm = defaultBpm;
        TransportMeter meter;
        /** Samples since the run started. */
        int64_t sample = 0;
        double ppq = 0.0;
        /** The bar holding ppq, counted from the run's first bar (the count-in's first), and its start. */
        int64_t barIndex = 0;
        double barStartPpq = 0.0;
    };

    /** Forgets the run being played (a running transport starts again from a downbeat). */
    void prepare (double sampleRate) noexcept;

    /** Applies what is due at the current sample (a start, a stop, a change at this bar line) and returns
        how many samples, from 1 to maxSamples, may be processed before the next change (0 for 0). */
    int beginSegment (int maxSamples) noexcept;

    /** The position at the current sample. */
    Position getPosition() const noexcept;

    /** Moves on by the samples just processed. */
    void advance (int numSamples) noexcept;

private:
    /** A stretch of one tempo and one meter, starting on a bar line. */
    struct Segment : TempoSegment
    {
        int64_t firstBar = 0;
    };

    void startRun (uint32_t startNumber) noexcept;
    void applyChangesOnBarLine() noexcept;
    bool changeRequested() const noexcept;
    double getSamplesPerBar() const noexcept;
    /** The sample a bar line of the segment (counted from its start) falls in. */
    int64_t getBarLineSample (int64_t barsIntoSegment) const noexcept;
    /** The bars of the segment whose line lies at or before the current sample. */
    int64_t getBarsIntoSegment() const noexcept;
    static uint32_t packMeter (TransportMeter) noexcept;
    static TransportMeter unpackMeter (uint32_t) noexcept;

    // Asked for by the message thread.
    std::atomic<double> requestedBpm { defaultBpm };
    std::atomic<uint32_t> requestedMeter { packMeter ({}) };   // one word, so numerator and denominator never tear
    std::atomic<int> requestedCountInBars { 0 };
    std::atomic<bool> runRequested { false };
    std::atomic<uint32_t> startCount { 0 };

    // Published by the audio thread.
    std::atomic<bool> playingNow { false };
    std::atomic<bool> countingInNow { false };

    // Audio thread only.
    double sampleRate = 44100.0;
    bool playing = false;
    uint32_t runNumber = 0;
    int64_t sample = 0;
    int countInBars = 0;
    Segment segment;
};

} // namespace tandrel

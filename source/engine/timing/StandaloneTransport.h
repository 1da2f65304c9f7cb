#pragma once

#include "model/SilentBars.h"
#include "model/TempoSegment.h"
#include "model/TempoTrainer.h"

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

    Two practice tools ride on it: a tempo trainer, whose tempo for each bar takes the place of the plain
    tempo, and silent bars, played bars and silent bars over and over. Both count their bars from the
    first bar after the count-in; switched on, or given new numbers, while a run plays, they start again
    from the next bar line. The count-in plays the trainer's start tempo and is never silent.

    The message thread asks (setTempo, setMeter, setCountInBars, setTrainer, setSilentBars, start, stop)
    through atomics; the audio thread plays. A run always starts on a downbeat at quarter note 0, the count-in bars first.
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

    /** The tempo trainer, on or off, its numbers clamped to the trainer's ranges (tempos and step to tenths).
        Taken at the next bar line (at once while stopped); its numbers are kept while it is off. */
    void setTrainer (bool on, TempoTrainer trainer) noexcept;
    bool isTrainerOn() const noexcept;
    TempoTrainer getTrainer() const noexcept;
    /** The trainer's numbers in range; anything that is not a number gives the default's. */
    static TempoTrainer clampTrainer (TempoTrainer) noexcept;

    /** Silent bars, on or off, with played and silent bars each clamped to 1..16. Taken at the next bar
        line (at once while stopped); the numbers are kept while off. */
    void setSilentBars (bool on, SilentBars bars) noexcept;
    bool areSilentBarsOn() const noexcept;
    SilentBars getSilentBars() const noexcept;

    /** The tempo a run started now plays first: the trainer's start while it is on, else the tempo. */
    double getStartingTempo() const noexcept;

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
        /** Silent bars leave that bar silent. */
        bool silentBar = false;
    };

    /** What the clicks of a bar play: the count-in's, the pattern, or nothing (a silent bar). */
    enum class BarClicks
    {
        countIn,
        pattern,
        silent
    };

    /** Where the clicks of the bars sound when the pocket moves them: what they play, and for how many
        samples from the current one on that stays so. */
    struct ClickBars
    {
        BarClicks clicks = BarClicks::pattern;
        int length = 0;
    };

    /** Forgets the run being played (a running transport starts again from a downbeat). */
    void prepare (double sampleRate) noexcept;

    /** Applies what is due at the current sample (a start, a stop, a change at this bar line) and returns
        how many samples, from 1 to maxSamples, may be processed before the next change (0 for 0). */
    int beginSegment (int maxSamples) noexcept;

    /** The position at the current sample. */
    Position getPosition() const noexcept;

    /** Which bar's clicks sound from the current sample on when every click sounds pocketSamples after
        its place (negative: before), and what they play, up to maxSamples: a click belongs to the bar it
        was placed in, so the downbeat after silent bars (or after the count-in) sounds early with a
        negative pocket, and the last clicks of a played bar sound after its bar line with a positive one.
        Bars beyond the current tempo's are reckoned at that tempo, as the click scheduler places them. */
    ClickBars findClickBars (double pocketSamples, int maxSamples) const noexcept;

    /** Moves on by the samples just processed. */
    void advance (int numSamples) noexcept;

private:
    /** A stretch of one tempo and one meter, starting on a bar line. */
    struct Segment : TempoSegment
    {
        int64_t firstBar = 0;
    };

    /** The practice tools as the audio thread plays them, and the bar they count from. */
    struct Practice
    {
        uint64_t trainerWord = 0;
        uint32_t silentWord = 0;
        bool trainerOn = false;
        bool silentOn = false;
        TempoTrainer trainer;
        SilentBars silentBars;
        int64_t trainerFirstBar = 0;
        int64_t silentFirstBar = 0;
        /** The silent-bar cycle before the last change, for the bars before it. */
        bool previousSilentOn = false;
        SilentBars previousSilentBars;
        int64_t previousSilentFirstBar = 0;
        int64_t silentChangeBar = 0;
    };

    void startRun (uint32_t startNumber) noexcept;
    void applyChangesOnBarLine() noexcept;
    /** Takes the practice tools asked for, counting from the given bar (never before the count-in's end). */
    void adoptPractice (int64_t bar, bool atStart) noexcept;
    bool practiceChangeRequested() const noexcept;
    /** Whether the bar line after the given bar brings a change (tempo, meter, practice). */
    bool changeDueAfter (int64_t bar) const noexcept;
    /** The tempo a bar of the run plays (the trainer's, or the tempo asked for). */
    double getTempoOfBar (int64_t bar) const noexcept;
    bool isBarSilent (int64_t bar) const noexcept;
    BarClicks getBarClicks (int64_t bar) const noexcept;
    double getSamplesPerBar() const noexcept;
    /** The sample a bar line of the segment (counted from its start) falls in. */
    int64_t getBarLineSample (int64_t barsIntoSegment) const noexcept;
    /** The bars of the segment whose line lies at or before the current sample. */
    int64_t getBarsIntoSegment() const noexcept;
    static uint32_t packMeter (TransportMeter) noexcept;
    static TransportMeter unpackMeter (uint32_t) noexcept;
    // Each tool in one word, so that its numbers never tear: the lowest bit says on.
    static uint64_t packTrainer (bool on, const TempoTrainer&) noexcept;
    static TempoTrainer unpackTrainer (uint64_t) noexcept;
    static uint32_t packSilentBars (bool on, SilentBars) noexcept;
    static SilentBars unpackSilentBars (uint32_t) noexcept;

    // Asked for by the message thread.
    std::atomic<double> requestedBpm { defaultBpm };
    std::atomic<uint32_t> requestedMeter { packMeter ({}) };   // one word, so numerator and denominator never tear
    std::atomic<int> requestedCountInBars { 0 };
    std::atomic<uint64_t> requestedTrainer { packTrainer (false, {}) };
    std::atomic<uint32_t> requestedSilentBars { packSilentBars (false, {}) };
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
    Practice practice;
};

} // namespace tandrel

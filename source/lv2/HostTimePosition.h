#pragma once

#include <cstdint>
#include <optional>

namespace tandrel::lv2
{

/** The fields of one LV2 time:Position message, each present or not, as the host sent them. */
struct TimePositionMessage
{
    std::optional<int64_t> frame;
    std::optional<double> speed;
    std::optional<int64_t> bar;
    std::optional<double> barBeat;
    std::optional<double> beat;
    std::optional<int> beatUnit;
    std::optional<double> beatsPerBar;
    std::optional<double> beatsPerMinute;
};

/** Where a message places the transport, from the fields that move while it plays on. */
struct ReportedPlace
{
    bool hasFrame = false, hasBar = false, hasBarBeat = false, hasBeat = false;
    int64_t frame = 0;
    int64_t bar = 0;
    double barBeat = 0.0;
    double beat = 0.0;
};

/** The transport as the processor needs it: quarter notes, quarter-note tempo, meter. */
struct QuarterNotePosition
{
    double ppq = 0.0;
    double quarterNotesPerMinute = 120.0;
    double speed = 0.0;
    int64_t frame = 0;
    int beatsPerBar = 4;
    int beatUnit = 4;
    int64_t bar = 0;
};

/**
    Follows an LV2 host's transport between its time:Position messages.

    LV2 hosts describe the position in the meter's own beats (time:bar and time:barBeat, or
    time:beat), and many send it only when the transport changes (jalv on JACK does, and
    never sends time:beat). This keeps the last message, turns it into quarter notes and
    moves it on by every processed block, so each block knows where it starts.

    The conventions are the ones Ardour really sends (recorded in tests/fixtures/hosts), and
    JACK timebase masters such as Ardour publish the same, so jalv passes them on:
    - time:barBeat is the whole beats of the meter since the bar line plus the quarter notes
      since the last of them: in 6/8 it runs 2.0 .. 2.49 and jumps to 3.0; in 2/2 it runs
      0.0 .. 1.99 and steps back to 1.0.
    - time:beatsPerMinute counts the tempo's own note value, which the message does not
      name: usually quarter notes, but 120 for a tempo of 120 eighths per minute. Quarter
      notes are assumed until two messages of a steady transport show how far the position
      really moves per sample; the note value that matches is kept from then on.
    - time:beat, when a host sends it instead, counts beats of the meter.
    Plain arithmetic: safe on the audio thread.
*/
class HostTimePosition
{
public:
    /** Takes a message that applies offsetInBlock samples into the block about to be processed. */
    void apply (const TimePositionMessage& message, uint32_t offsetInBlock, double sampleRate) noexcept;

    /** True once a message with enough to place the transport (a position and a tempo) arrived. */
    bool isKnown() const noexcept { return known; }

    /** The position at the start of the current block. */
    const QuarterNotePosition& getPosition() const noexcept { return position; }

    /** True when a message whose tempo, meter and speed are those of the last one applied puts
        the transport where it already is (to well within a sample): applying it would change
        nothing. Conservative: whatever it cannot vouch for is false, and then applied. */
    bool isContinuedBy (const ReportedPlace& place) const noexcept;

    /** Moves on by one processed block. */
    void advance (uint32_t numSamples, double sampleRate) noexcept;

    /** The note value the host's time:beatsPerMinute counts, as far as it is known (4 until shown otherwise). */
    int getTempoNoteValue() const noexcept { return tempoNoteValue; }

private:
    void moveBy (double samples, double sampleRate) noexcept;
    double quartersIntoBar (double barBeat, std::optional<double> predictedIntoBar) const noexcept;
    void learnTempoNoteValue (double sampleRate) noexcept;

    QuarterNotePosition position;
    bool known = false;
    bool hasTempo = false;
    bool hasPlace = false;

    double hostBeatsPerMinute = 120.0;
    double lastBeatsPerBarSent = 0.0;   // never a valid meter: the first message rounds
    int roundedBeatsPerBar = 4;
    int tempoNoteValue = 4;

    // The message a tempo measurement starts from: its frame and quarter-note position.
    bool hasAnchor = false;
    int64_t anchorFrame = 0;
    double anchorPpq = 0.0;
    double anchorBeatsPerMinute = 0.0;
    double anchorSpeed = 0.0;
    int anchorBeatsPerBar = 0;
    int anchorBeatUnit = 0;
};

} // namespace tandrel::lv2

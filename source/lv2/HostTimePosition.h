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

    Beats, barBeat and beatsPerMinute count notes of beatUnit (an eighth in 6/8), as the LV2
    time vocabulary defines them. Plain arithmetic: safe on the audio thread.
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

    /** Moves on by one processed block. */
    void advance (uint32_t numSamples, double sampleRate) noexcept;

private:
    void moveBy (double samples, double sampleRate) noexcept;

    QuarterNotePosition position;
    bool known = false;
    bool hasTempo = false;
    bool hasPlace = false;
};

} // namespace tandrel::lv2

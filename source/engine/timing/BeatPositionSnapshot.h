#pragma once

#include "engine/timing/HostTransportState.h"
#include "engine/timing/ScheduledSlotEvent.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace tandrel
{

//==============================================================================
/** A slot the audio thread scheduled, on the processor's own running count of samples. */
struct SoundingSlot
{
    int64_t sample = 0;
    /** The bar the slot belongs to, counted as BeatPosition::barIndex: a slot moved late by the pocket
        still belongs to the bar before the bar line it follows. */
    int32_t barIndex = 0;
    int8_t beatIndex = 0;
    int8_t slotIndex = 0;
    bool audible = false;
    SubdivisionSound sound = SubdivisionSound::off;
};

/** Where the music was at the first sample of the block last processed, and the slots that block
    and the ones before it scheduled: what the editor needs to show the beat when it is heard. */
struct BeatPosition
{
    static constexpr int maxRecentSlots = 4;

    double ppq = 0.0;
    double bpm = 120.0;
    /** The bar line at or before ppq, and that bar's number counted from 0 as the host counts. */
    double barStartPpq = 0.0;
    int64_t barIndex = 0;
    /** The block's first sample on the processor's running count, and the rate it runs at. */
    int64_t sample = 0;
    double sampleRate = 44100.0;
    /** The first sample of the run that is playing (the block after a stopped one, or a jump). */
    int64_t runStartSample = 0;
    int32_t numerator = 4;
    int32_t denominator = 4;
    /** The millisecond counter when the block was processed. */
    uint32_t processedAtMs = 0;
    /** The latest scheduled slots, oldest first; cleared when the transport stops or jumps. */
    int16_t numRecentSlots = 0;
    /** The transport played and the block was allowed to sound. */
    bool playing = false;
    /** The host gave a musical position (a quarter-note position and a tempo). */
    bool hasPosition = false;
    std::array<SoundingSlot, maxRecentSlots> recentSlots {};
};

//==============================================================================
/**
    The one place where the audio thread tells the editor where the music is.

    The audio thread calls publishBlock once for every block (or every part of one) it processes;
    the editor calls read whenever it draws. The two meet at a sequence lock over atomic words: the
    writer never waits, allocates or locks, and a reader that raced a write simply reads again, so it
    never sees half of one block and half of another.

    The writing side keeps what only the audio thread needs between blocks (the running sample count,
    the recent slots, where the run began); only one thread may publish.
*/
class BeatPositionSnapshot
{
public:
    /** What one processed block tells the snapshot. */
    struct Block
    {
        const HostTransportState* state = nullptr;
        /** The block was allowed to sound (the transport plays and the position is known). */
        bool rendering = false;
        /** The host moved (a jump, a loop, a start) before this block: a new run begins. */
        bool restarted = false;
        const ScheduledEvents* events = nullptr;
        int numEvents = 0;
        int numSamples = 0;
        double sampleRate = 44100.0;
        uint32_t nowMs = 0;
    };

    /** Audio thread: publishes where the block starts and the slots it scheduled, then counts its samples. */
    void publishBlock (const Block&) noexcept;

    /** Any thread: the last block published (a default position before the first). */
    BeatPosition read() const noexcept;

    /** The bar that holds a host position and the number the host gives it, counted from 0. Tolerates
        hosts whose bar start lags by a bar or counts four quarter notes per bar whatever the meter. */
    static void findBar (const HostTransportState&, double& barStartPpq, int64_t& barIndex) noexcept;

    /** The bar a slot of the pattern belongs to: of the bars before, at and after the block's, the one
        that puts it nearest its time. */
    static int64_t findSlotBar (const BeatPosition& blockStart, int beatIndex, int sampleOffset) noexcept;

private:
    void store (const BeatPosition&) noexcept;

    static_assert (std::is_trivially_copyable_v<BeatPosition>);
    static_assert (sizeof (BeatPosition) % sizeof (uint64_t) == 0, "copied whole words at a time");
    static constexpr size_t numWords = sizeof (BeatPosition) / sizeof (uint64_t);

    std::atomic<uint32_t> sequence { 0 };
    std::array<std::atomic<uint64_t>, numWords> words {};

    // Audio thread only.
    BeatPosition writing;
    bool wasRendering = false;
    /** The bar last found and what it was found from: a block inside the same bar needs no search. */
    double cachedBarEndPpq = 0.0;
    double cachedLastBarStartPpq = 0.0;
    int64_t cachedBarCount = 0;
    bool cachedHasLastBarStart = false;
    bool cachedHasBarCount = false;
    bool cachedBarValid = false;
};

} // namespace tandrel

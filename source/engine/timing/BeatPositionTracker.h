#pragma once

#include "engine/timing/HostTransportState.h"
#include "engine/timing/ScheduledSlotEvent.h"

#include <array>
#include <cstdint>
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
    Follows where the music is, block by block, on the audio thread: the running count of samples,
    the bar each block starts in, the slots scheduled lately and where the run began. What it finds
    goes to the editor in the processor's snapshot.
*/
class BeatPositionTracker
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

    /** Where the block starts and the slots it scheduled; its samples count from the next block on. */
    const BeatPosition& followBlock (const Block&) noexcept;

    /** The bar that holds a host position and the number the host gives it, counted from 0. Tolerates
        hosts whose bar start lags by a bar or counts four quarter notes per bar whatever the meter. */
    static void findBar (const HostTransportState&, double& barStartPpq, int64_t& barIndex) noexcept;

    /** The bar a slot of the pattern belongs to: of the bars before, at and after the block's, the one
        that puts it nearest its time. */
    static int64_t findSlotBar (const BeatPosition& blockStart, int beatIndex, int sampleOffset) noexcept;

private:
    static_assert (std::is_trivially_copyable_v<BeatPosition>, "published word by word");

    BeatPosition writing;
    /** The length of the block followed last, counted when the next one begins. */
    int64_t pendingSamples = 0;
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

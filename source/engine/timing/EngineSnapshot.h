#pragma once

#include "engine/timing/BeatPositionTracker.h"
#include "engine/timing/HostTransportState.h"
#include "engine/timing/LatestValueChannel.h"

#include <array>
#include <cstdint>

namespace tandrel
{

/** A bar the Standalone's own transport played: the tempo it played, and whether silent bars silenced it. */
struct StandaloneBar
{
    /** Counted as BeatPosition::barIndex; -1 for none. */
    int64_t barIndex = -1;
    double bpm = 0.0;
    bool silent = false;
};

/** What the audio thread tells the editor after each block it processed (or each part of one),
    published whole so that no reader mixes two blocks. */
struct EngineSnapshot
{
    /** The host's transport as the block read it; ageMs and isStale are worked out by the reader. */
    HostTransportState transport;
    /** The millisecond counter when the block began. */
    uint32_t transportReadAtMs = 0;
    /** Where the music was and which slots were scheduled. */
    BeatPosition beat;
    /** The last slot the voices started, packed by packTriggeredSlot; 0 for none. */
    uint32_t lastTriggeredSlot = 0;
    /** The double-time state the audio thread plays (a requested switch waits for the bar line). */
    bool doubleTimeActive = false;
    /** The Standalone's count-in bars are playing. */
    bool countingIn = false;
    /** The Standalone's bar at the block's first sample (the second) and the bar before it, so that the
        editor finds the one being heard; none while stopped. */
    std::array<StandaloneBar, 2> standaloneBars {};
};

using EngineSnapshotChannel = LatestValueChannel<EngineSnapshot>;

} // namespace tandrel

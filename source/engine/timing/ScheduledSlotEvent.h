#pragma once

#include "model/BeatPattern.h"

#include <array>
#include <cstdint>

namespace tandrel
{

/** One slot that falls inside the current block. */
struct ScheduledSlotEvent
{
    int sampleOffset = 0;
    int beatIndex = 0;
    int slotIndex = 0;
    SubdivisionSound sound = SubdivisionSound::off;
    bool audible = false;
};

inline constexpr int maxEventsPerBlock = 32;
using ScheduledEvents = std::array<ScheduledSlotEvent, maxEventsPerBlock>;

/** The word the editor reads to light the playing slot: 0 for none, else
    1 + beat * 128 + slot * 16 + sound * 4 + audible * 2, each field kept inside its bits. The beat
    has six bits, so that every beat of the longest bar is told apart. */
constexpr uint32_t packTriggeredSlot (const ScheduledSlotEvent& event) noexcept
{
    static_assert (maxBarBeats <= 64, "the beat field holds beat indices 0 to 63");
    return 1u + ((uint32_t) event.beatIndex & 63u) * 128u + ((uint32_t) event.slotIndex & 7u) * 16u
         + ((uint32_t) event.sound & 3u) * 4u + (event.audible ? 2u : 0u);
}

} // namespace tandrel

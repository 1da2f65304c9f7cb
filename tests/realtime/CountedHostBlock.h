#pragma once

#include "realtime/AllocationCounter.h"
#include "support/HostTimeline.h"

namespace tandrel::testing
{

/** Plays one block of the host's report straight through processBlock, as the host's audio thread
    calls it, then moves the host and the engine's clock on by the block. Returns the heap
    allocations processBlock itself made: sizing the buffer beforehand is the host's business. */
inline long playBlockCountingAllocations (EngineHarness& harness, HostTimeline& host, const HostPosition& report, int numSamples)
{
    harness.playHead.position = report;
    harness.buffer.setSize (2, numSamples, false, true, true);
    harness.buffer.clear();
    long allocations = 0;

    {
        ScopedAllocationCounter counter;
        harness.processor->processBlock (harness.buffer, harness.midi);
        allocations = counter.getCount();
    }

    host.sample += numSamples;
    host.processedSamples += numSamples;
    engineClock().counterMs = 1000u + (uint32_t) ((double) host.processedSamples * 1000.0 / harness.sampleRate);
    return allocations;
}

} // namespace tandrel::testing

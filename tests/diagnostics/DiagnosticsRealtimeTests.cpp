/*
 * Replaces the global operator new and delete for this test binary with versions that count
 * allocations. The counting flags are thread_local, so only allocations the test thread makes
 * while a ScopedAllocationCount lives are counted. One test shows that the counter notices an
 * allocation; the other drives a recorder through a thousand blocks and counted events and expects
 * none.
 */
#include "DiagnosticsTestSupport.h"

#include <cstdlib>
#include <new>

// Counts the allocations the current thread makes while counting is switched on: the
// audio-thread part of the recorder must make none.
namespace
{
    thread_local bool countingAllocations = false;
    thread_local int allocationsWhileCounting = 0;

    void* allocate (std::size_t size)
    {
        if (countingAllocations)
            ++allocationsWhileCounting;

        // malloc(0) may return null, so a request for zero bytes asks for one; a null result then
        // means failure, which operator new must report by throwing.
        if (auto* memory = std::malloc (size == 0 ? 1 : size))
            return memory;

        throw std::bad_alloc();
    }

    struct ScopedAllocationCount
    {
        ScopedAllocationCount()  { allocationsWhileCounting = 0; countingAllocations = true; }
        ~ScopedAllocationCount() { countingAllocations = false; }
        int count() const        { return allocationsWhileCounting; }
    };
} // namespace

// The plain and sized delete forms all use free, to match the malloc in allocate.
void* operator new (std::size_t size)                 { return allocate (size); }
void* operator new[] (std::size_t size)               { return allocate (size); }
void operator delete (void* memory) noexcept          { std::free (memory); }
void operator delete[] (void* memory) noexcept        { std::free (memory); }
void operator delete (void* memory, std::size_t) noexcept   { std::free (memory); }
void operator delete[] (void* memory, std::size_t) noexcept { std::free (memory); }

using namespace tandrel;
using namespace tandrel::test;

TEST (DiagnosticsRealtime, theCounterNoticesAnAllocation)
{
    ScopedAllocationCount counter;
    // The allocation made by make_unique already counts, whatever the string does.
    auto text = std::make_unique<juce::String> ("a string long enough to live on the heap");
    EXPECT_GE (counter.count(), 1);
}

TEST (DiagnosticsRealtime, recordingBlocksAndCountingEventsAllocatesNothing)
{
    TemporaryLogFolder folder;
    ManualClock clock;
    auto processor = createRecordedProcessor (clock);
    auto& recorder = recorderOf (*processor);

    // The custom-sample path of the sample lookup as well as the built-in one.
    ClickTrackProcessor::SamplePointer custom;
    {
        // The sample is built before counting starts, so its allocations are not counted.
        auto sample = std::make_shared<ClickTrackProcessor::LoadedSample>();
        sample->buffer.setSize (1, 64);
        sample->buffer.clear();
        sample->buffer.setSample (0, 3, 0.5f);
        custom = sample;
    }
    processor->setCustomSample (ClickTrackProcessor::SoundRole::ghost, custom);
    processor->getSettings().setUseCustomSample (2, true);

    auto facts = BlockFacts::rendering();
    facts.stats = { 2, 2, 0, 0, 0, 2, 1024 };

    // Counting starts only after all setup is done.
    ScopedAllocationCount counter;

    for (int block = 0; block < 1000; ++block)
    {
        facts.transport.ppqPosition += 0.0213;
        // Every seventh block is marked stopped, so both gate states are recorded.
        facts.gate = block % 7 == 0 ? DiagnosticsRecorder::PlaybackGate::stopped : DiagnosticsRecorder::PlaybackGate::rendering;
        facts.recordInto (recorder, clock.counterMs + (uint32_t) block);
        recorder.countParameterChange (block % 8);
        // Parameters 0 to 7 in turn, with gestures alternately begun and ended.
        recorder.countParameterGesture (block % 8, block % 2 == 0);
    }

    EXPECT_EQ (counter.count(), 0);
}

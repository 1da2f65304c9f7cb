/*
 * Counts heap allocations and frees by defining the C allocator functions themselves. Each wrapper
 * adds to a process-wide atomic total when the calling thread's flag is set, then forwards to the
 * glibc entry point. ScopedAllocationCounter sets that flag while it exists and reports how far
 * the totals have moved since it was built.
 */
#include "realtime/AllocationCounter.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>

// Every heap allocation of this test program passes through these definitions of the C allocator
// (operator new and JUCE's HeapBlock both end in malloc), so counting here sees them all. They forward
// to glibc's own entry points.
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void __libc_free (void*);
}

namespace
{
    // Only threads with this flag set add to the totals; allocations on other threads pass through
    // uncounted.
    thread_local bool countingOnThisThread = false;
    std::atomic<long> allocationCount { 0 };
    std::atomic<long> freeCount { 0 };

    void noteAllocation() noexcept
    {
        if (countingOnThisThread)
            allocationCount.fetch_add (1, std::memory_order_relaxed);
    }
} // namespace

extern "C"
{
    void* malloc (size_t size)
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size)
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* pointer, size_t size)
    {
        // Counted as one allocation whatever the call does, including shrinking a block.
        noteAllocation();
        return __libc_realloc (pointer, size);
    }

    void* memalign (size_t alignment, size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (size_t alignment, size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, size_t alignment, size_t size)
    {
        noteAllocation();
        *result = __libc_memalign (alignment, size);
        // A null result still counts as success when zero bytes were asked for.
        return *result != nullptr || size == 0 ? 0 : 12; // ENOMEM
    }

    void free (void* pointer)
    {
        // Freeing null gives nothing back to the heap, so it is not counted.
        if (countingOnThisThread && pointer != nullptr)
            freeCount.fetch_add (1, std::memory_order_relaxed);

        __libc_free (pointer);
    }
}

namespace tandrel::testing
{

// Takes snapshots of the totals; getCount and getFreeCount report the difference from them.
ScopedAllocationCounter::ScopedAllocationCounter() noexcept
    : startCount (allocationCount.load()), startFreeCount (freeCount.load())
{
    countingOnThisThread = true;
}

ScopedAllocationCounter::~ScopedAllocationCounter()
{
    countingOnThisThread = false;
}

long ScopedAllocationCounter::getCount() const noexcept
{
    return allocationCount.load() - startCount;
}

long ScopedAllocationCounter::getFreeCount() const noexcept
{
    return freeCount.load() - startFreeCount;
}

} // namespace tandrel::testing

#pragma once

namespace tandrel::testing
{

/** Counts the heap allocations, and the frees, the current thread makes while it exists. */
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter() noexcept;
    ~ScopedAllocationCounter();

    long getCount() const noexcept;
    /** Blocks given back (freeing null is no free). */
    long getFreeCount() const noexcept;

private:
    long startCount = 0;
    long startFreeCount = 0;
};

} // namespace tandrel::testing

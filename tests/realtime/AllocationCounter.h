#pragma once

namespace tandrel::testing
{

/** Counts the heap allocations the current thread makes while it exists. */
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter() noexcept;
    ~ScopedAllocationCounter();

    long getCount() const noexcept;

private:
    long startCount = 0;
};

} // namespace tandrel::testing

#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

namespace tandrel
{

//==============================================================================
/**
    Hands the latest value of a plain struct from one writing thread to any number of readers,
    whole: a sequence lock over atomic words.

    The writer never waits, locks or allocates; a reader that raced a write reads again, so it
    never sees half of one value and half of the next. Only one thread may publish.
*/
template <typename Value>
class LatestValueChannel
{
public:
    static_assert (std::is_trivially_copyable_v<Value>, "copied word by word");

    /** The writing thread: makes the value the one every later read returns. */
    void publish (const Value& value) noexcept
    {
        const auto* bytes = reinterpret_cast<const unsigned char*> (&value);

        // Odd while writing: a reader that saw an odd number, or a different one after reading, reads again.
        const auto start = sequence.load (std::memory_order_relaxed);
        sequence.store (start + 1, std::memory_order_relaxed);
        std::atomic_thread_fence (std::memory_order_release);

        // Written out word by word at compile time: as a loop, counting and branching cost more than
        // the copy itself (the audio thread publishes a few hundred bytes every block).
        storeWords (bytes, std::make_index_sequence<numWords>());

        sequence.store (start + 2, std::memory_order_release);
    }

    /** Any thread: the value last published, or a default one before the first. */
    Value read() const noexcept
    {
        std::array<uint64_t, numWords> plain;
        uint32_t before = 0;

        for (;;)
        {
            before = sequence.load (std::memory_order_acquire);

            if ((before & 1u) != 0)
                continue;

            for (size_t i = 0; i < numWords; ++i)
                plain[i] = words[i].load (std::memory_order_relaxed);

            std::atomic_thread_fence (std::memory_order_acquire);

            if (sequence.load (std::memory_order_relaxed) == before)
                break;
        }

        Value value {};

        // Nothing published yet: the words are all zero, which need not be a value.
        if (before != 0)
            for (size_t i = 0; i < numWords; ++i)
                std::memcpy (reinterpret_cast<unsigned char*> (&value) + i * sizeof (uint64_t), &plain[i], bytesInWord (i));

        return value;
    }

    /** Any thread: whether anything was published yet. */
    bool hasPublished() const noexcept { return sequence.load (std::memory_order_acquire) != 0; }

private:
    static constexpr size_t numWords = (sizeof (Value) + sizeof (uint64_t) - 1) / sizeof (uint64_t);

    /** The last word holds only what is left of the value. */
    static constexpr size_t bytesInWord (size_t index) noexcept
    {
        return index + 1 < numWords ? sizeof (uint64_t) : sizeof (Value) - index * sizeof (uint64_t);
    }

    template <size_t index>
    void storeWord (const unsigned char* bytes) noexcept
    {
        uint64_t word = 0;
        std::memcpy (&word, bytes + index * sizeof (uint64_t), bytesInWord (index));
        words[index].store (word, std::memory_order_relaxed);
    }

    template <size_t... indices>
    void storeWords (const unsigned char* bytes, std::index_sequence<indices...>) noexcept
    {
        (storeWord<indices> (bytes), ...);
    }

    std::atomic<uint32_t> sequence { 0 };
    std::array<std::atomic<uint64_t>, numWords> words {};
};

} // namespace tandrel

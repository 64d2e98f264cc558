#pragma once

#include <array>
#include <atomic>
#include <cstdint>

// The audio trigger's hits on their way to the window: where each one cut
// the running cycle (its position across the cycle, 0..1). One writer (the
// audio thread) and one reader (the window's timer); lock-free, a full queue
// drops new marks, and the reader's position runs on if nobody reads.
class HitMarkQueue
{
public:
    static constexpr std::uint32_t capacity = 64;

    // Audio thread: never allocates, locks or waits.
    void push (float cyclePosition) noexcept
    {
        const auto w = written.load (std::memory_order_relaxed);

        if (w - read.load (std::memory_order_acquire) >= capacity)
            return;

        marks[w % capacity].store (cyclePosition, std::memory_order_relaxed);
        written.store (w + 1, std::memory_order_release);
    }

    // The reader: false when there is nothing new.
    bool pop (float& cyclePosition) noexcept
    {
        const auto r = read.load (std::memory_order_relaxed);

        if (r == written.load (std::memory_order_acquire))
            return false;

        cyclePosition = marks[r % capacity].load (std::memory_order_relaxed);
        read.store (r + 1, std::memory_order_release);
        return true;
    }

    // The reader: everything so far forgotten.
    void skipAll() noexcept { read.store (written.load (std::memory_order_acquire), std::memory_order_release); }

private:
    std::array<std::atomic<float>, capacity> marks {};
    std::atomic<std::uint32_t> written { 0 };
    std::atomic<std::uint32_t> read { 0 };
};

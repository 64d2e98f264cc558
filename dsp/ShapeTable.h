#pragma once

#include <array>
#include <atomic>
#include <cstddef>

// One lane's shape sampled at 4097 evenly spaced positions: entry j holds the
// curve at x = j / 4096. Written on the message thread while the audio thread
// reads it, so every entry is an indivisible 32-bit float accessed with
// relaxed ordering: a reader may see a mix of old and new entries, never a
// torn one, and never waits.
class ShapeTable
{
public:
    static constexpr int size = 4097;
    static constexpr int lastIndex = size - 1;

    explicit ShapeTable (float fill = 1.0f) noexcept { fillWith (fill); }

    ShapeTable (const ShapeTable&) = delete;
    ShapeTable& operator= (const ShapeTable&) = delete;

    float get (int index) const noexcept { return entries[(size_t) index].load (std::memory_order_relaxed); }
    void set (int index, float value) noexcept { entries[(size_t) index].store (value, std::memory_order_relaxed); }

    void fillWith (float value) noexcept
    {
        for (auto& e : entries)
            e.store (value, std::memory_order_relaxed);
    }

private:
    static_assert (std::atomic<float>::is_always_lock_free, "table entries must be lock-free");
    std::array<std::atomic<float>, size> entries;
};

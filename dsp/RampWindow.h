#pragma once

#include <array>
#include <cstddef>

// The weights of the engine's raised-cosine change ramp, looked up instead of
// computed: with r samples of a ramp of L samples left, the weight is
// 0.5 - 0.5 cos ((1 - r / L) pi), in single precision, exactly as the ramp
// would compute it sample by sample. Filled once per sample rate; ramps too
// long for the table (sample rates above about 1 MHz) are computed directly.
class RampWindow
{
public:
    static constexpr int capacity = 8192;
    static constexpr float pi = 3.1415927f;

    // Fills the weights for a ramp of the given length (at least 1).
    void prepare (int rampLength) noexcept;

    // The weight with r samples left, 1 <= r <= the ramp length.
    float weight (int remaining) const noexcept
    {
        return remaining < capacity ? weights[(std::size_t) remaining] : compute (remaining, length);
    }

    static float compute (int remaining, int rampLength) noexcept;

private:
    int length = 1;
    std::array<float, capacity> weights {};
};

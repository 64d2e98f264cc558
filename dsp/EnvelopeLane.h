#pragma once

// Which envelope a piece of per-lane data belongs to. Per-lane arrays are
// indexed by it; the Low Pass filter is filter 0 and the High Pass filter 1.
enum class EnvelopeLane : int
{
    Volume = 0,
    LowPass = 1,
    HighPass = 2
};

inline constexpr int numEnvelopeLanes = 3;

constexpr int laneIndex (EnvelopeLane lane) noexcept { return static_cast<int> (lane); }

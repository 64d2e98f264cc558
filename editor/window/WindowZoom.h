#pragma once

#include <array>
#include <cstdlib>

// The zooms the window offers, in percent; 100 % lays everything out as
// designed, the others scale text, controls and the envelope editor
// together (the host's display scale comes on top).
namespace WindowZoom
{
inline constexpr std::array<int, 5> steps { 75, 100, 125, 150, 200 };
inline constexpr int normal = 100;

// The offered zoom nearest `percent` (the smaller one of two as near).
constexpr int nearest (int percent) noexcept
{
    auto best = steps[0];

    for (const auto step : steps)
        if (std::abs (step - percent) < std::abs (best - percent))
            best = step;

    return best;
}

// The next zoom up (direction > 0) or down from `percent`, held at the ends.
constexpr int stepped (int percent, int direction) noexcept
{
    const auto from = nearest (percent);
    auto index = 0;

    for (size_t i = 0; i < steps.size(); ++i)
        if (steps[i] == from)
            index = (int) i;

    index += direction > 0 ? 1 : (direction < 0 ? -1 : 0);
    index = index < 0 ? 0 : (index >= (int) steps.size() ? (int) steps.size() - 1 : index);
    return steps[(size_t) index];
}
} // namespace WindowZoom

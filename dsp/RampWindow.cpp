/*
 * Fills a table of cosine ramp weights indexed by the samples remaining, rising from 0 at the full
 * length towards 1 as remaining falls.
 */
#include "RampWindow.h"

#include <cmath>

float RampWindow::compute (int remaining, int rampLength) noexcept
{
    const float t = (float) remaining / (float) rampLength;
    return 0.5f - 0.5f * std::cos ((1.0f - t) * pi);
}

void RampWindow::prepare (int rampLength) noexcept
{
    // At least 1, as compute divides by it.
    length = rampLength > 1 ? rampLength : 1;
    const int filled = length < capacity ? length + 1 : capacity;
    for (int r = 1; r < filled; ++r)
        weights[(std::size_t) r] = compute (r, length);
}

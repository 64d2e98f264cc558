/*
 * Bends a position exponentially, returning near-zero bends unchanged to avoid 0 / 0.
 */
#include "ShapeCurve.h"

#include <cmath>

float applyCurve (float t, float curve) noexcept
{
    const float k = 9.0f * curve;

    if (std::fabs (k) < 0.001f)
        return t;

    return (std::exp (k * t) - 1.0f) / (std::exp (k) - 1.0f);
}

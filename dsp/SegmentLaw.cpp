/*
 * Computes the level anywhere on a segment. segmentLevel turns x into a share t of the width,
 * segmentFraction bends t by the left point's kind and tension, and the result blends the two end
 * levels. For the repeating kinds the tension is first turned into a whole count by segmentCount.
 */
#include "SegmentLaw.h"

#include "ShapeCurve.h"

#include <cmath>

namespace
{
constexpr float twoPi = 6.283185307179586f;

float fractionalPart (float u) noexcept
{
    return u - std::floor (u);
}
} // namespace

int segmentCount (float tension) noexcept
{
    // NaN and anything not above -1 count as -1; anything above 1 as 1.
    const float c = tension > -1.0f ? (tension < 1.0f ? tension : 1.0f) : -1.0f;
    // A tension of 0.3 gives 8 * 2^0.6, about 12.13, so 12.
    const long count = std::lround (8.0f * std::exp2 (2.0f * c));
    return count < 2 ? 2 : (count > 32 ? 32 : static_cast<int> (count));
}

float segmentFraction (SegmentKind kind, float t, float tension) noexcept
{
    switch (kind)
    {
        case SegmentKind::hold:
            return 0.0f;

        case SegmentKind::sCurve:
            // The second half is the first turned about the middle; both give 0.5 at t = 0.5.
            return t < 0.5f ? 0.5f * applyCurve (2.0f * t, tension)
                            : 1.0f - 0.5f * applyCurve (2.0f - 2.0f * t, tension);

        case SegmentKind::stairs:
        {
            const int n = segmentCount (tension);
            const float last = static_cast<float> (n - 1);
            const float step = std::floor (t * static_cast<float> (n));
            // With 4 steps, t = 0.6 lands on step 2 and gives 2/3. The count is at least 2, so the
            // divisor is never zero.
            return (step < last ? step : last) / last;
        }

        case SegmentKind::pulse:
            return fractionalPart (t * static_cast<float> (segmentCount (tension))) < 0.5f ? 0.0f : 1.0f;

        case SegmentKind::triangle:
            return 1.0f - std::fabs (1.0f - 2.0f * fractionalPart (t * static_cast<float> (segmentCount (tension))));

        case SegmentKind::sine:
            // cos (2 pi N t) over whole cycles is cos (2 pi frac (N t)), whose
            // argument stays small.
            return 0.5f - 0.5f * std::cos (twoPi * fractionalPart (t * static_cast<float> (segmentCount (tension))));

        case SegmentKind::curve:
        default:
            return applyCurve (t, tension);
    }
}

float segmentLevel (const EnvelopePoint& a, const EnvelopePoint& b, float x) noexcept
{
    const float width = b.x - a.x;

    // Written as a negation so that a NaN width also returns here, before the division.
    if (! (width > 0.0f))
        return b.y;

    const float t = (x - a.x) / width;
    return a.y + (b.y - a.y) * segmentFraction (a.kind, t, a.curve);
}

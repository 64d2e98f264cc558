/*
 * Converts between a repeating segment's count, its tension and a drag distance in pixels.
 * Incoming counts are first held to 2..32, so the logarithm and the drag ladder work only on
 * counts in range.
 */
#include "SegmentCounts.h"

#include <cmath>

namespace SegmentCounts
{
namespace
{
bool isPowerOfTwo (int n) noexcept
{
    // Clearing the lowest set bit leaves zero only when it was the sole bit; zero itself is
    // excluded first.
    return n > 0 && (n & (n - 1)) == 0;
}

float rungHeight (int count) noexcept
{
    return isPowerOfTwo (count) ? powerOfTwoRungPixels : rungPixels;
}

int held (int count) noexcept
{
    return count < fewest ? fewest : (count > most ? most : count);
}
} // namespace

bool isCounted (SegmentKind kind) noexcept
{
    return kind == SegmentKind::stairs || kind == SegmentKind::pulse || kind == SegmentKind::triangle
        || kind == SegmentKind::sine;
}

bool hasTension (SegmentKind kind) noexcept
{
    return kind != SegmentKind::hold;
}

float tensionFor (int count) noexcept
{
    // Undoes segmentCount's law: 16 gives 0.5, and 8 * 2^(2 * 0.5) is 16 again.
    return 0.5f * std::log2 (static_cast<float> (held (count)) / 8.0f);
}

int countAfterDrag (int startCount, float pixels) noexcept
{
    auto count = held (startCount);

    if (! std::isfinite (pixels))
        return count;

    // From the middle of the starting rung, walk rung by rung while the
    // travel left reaches past the edge of the rung we stand on.
    auto left = std::fabs (pixels);
    auto toEdge = 0.5f * rungHeight (count);
    const auto direction = pixels > 0.0f ? 1 : -1;

    // From 8, 20 px up: 12 reach the edge of its rung, 6 more cross 9, and the 2 left stop on 10.
    while (left > toEdge)
    {
        const auto next = count + direction;

        // The ladder ends here, so longer drags stay at 2 or 32.
        if (next < fewest || next > most)
            break;

        left -= toEdge;
        count = next;
        // Later rungs are entered at an edge, so their full height must be crossed, not half.
        toEdge = rungHeight (count);
    }

    return count;
}

const char* countNoun (SegmentKind kind) noexcept
{
    switch (kind)
    {
        case SegmentKind::stairs: return "steps";
        case SegmentKind::pulse: return "pulses";
        case SegmentKind::triangle: return "triangles";
        case SegmentKind::sine: return "cycles";
        case SegmentKind::curve:
        case SegmentKind::hold:
        case SegmentKind::sCurve:
        default: return "";
    }
}
} // namespace SegmentCounts

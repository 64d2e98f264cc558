/*
 * Keeps an envelope's breakpoints as a list sorted by x and reads levels from it. The constructor
 * that takes a list passes it through sanitise once; after that each edit preserves the order and
 * the pinned ends locally, without sorting again. evaluate relies on that order for its binary
 * search, then hands the two points around x to segmentLevel.
 */
#include "EnvelopeShape.h"

#include "SegmentLaw.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace
{
// NaN and anything not above 0 give 0; anything above 1 gives 1.
float clampUnit (float v) noexcept
{
    // The negated test also catches NaN, which v <= 0.0f would let through.
    if (! (v > 0.0f))
        return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

// NaN and anything not above -1 give -1; anything above 1 gives 1.
float clampCurve (float c) noexcept
{
    if (! (c > -1.0f))
        return -1.0f;
    return c > 1.0f ? 1.0f : c;
}
} // namespace

void sanitise (std::vector<EnvelopePoint>& points)
{
    for (auto& p : points)
    {
        if (! std::isfinite (p.x))     p.x = 0.0f;
        if (! std::isfinite (p.y))     p.y = 1.0f;
        if (! std::isfinite (p.curve)) p.curve = 0.0f;

        p.x = std::clamp (p.x, 0.0f, 1.0f);
        p.y = std::clamp (p.y, 0.0f, 1.0f);
        p.curve = std::clamp (p.curve, -1.0f, 1.0f);
        p.kind = segmentKindFromNumber (segmentKindNumber (p.kind));
    }

    // Runs after the loop because a NaN x would break the strict ordering the sort requires.
    std::stable_sort (points.begin(), points.end(),
                      [] (const EnvelopePoint& a, const EnvelopePoint& b) { return a.x < b.x; });

    if (points.size() < 2)
    {
        // The level is copied out first, since assign replaces the point it comes from.
        const float level = points.empty() ? 1.0f : points.front().y;
        points.assign ({ { 0.0f, level, 0.0f }, { 1.0f, level, 0.0f } });
    }

    // Order survives because every x is already within 0..1: 0.2, 0.5, 0.9 becomes 0, 0.5, 1.
    points.front().x = 0.0f;
    points.back().x = 1.0f;
}

EnvelopeShape::EnvelopeShape()
    : points { { 0.0f, 1.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } }
{
}

EnvelopeShape::EnvelopeShape (std::vector<EnvelopePoint> pointsToUse)
    : points (std::move (pointsToUse))
{
    sanitise (points);
}

int EnvelopeShape::insertPoint (float x, float y)
{
    x = clampUnit (x);
    y = clampUnit (y);

    const int last = getNumPoints() - 1;
    int index = 1;

    // With x at 0, 0.5, 0.5, 1, inserting at 0.5 passes both equal points and gives index 3.
    // Stopping at last keeps an insert at x = 1 before the end point.
    while (index < last && x >= points[static_cast<std::size_t> (index)].x)
        ++index;

    points.insert (points.begin() + index, EnvelopePoint { x, y, 0.0f });
    return index;
}

void EnvelopeShape::movePoint (int index, float x, float y) noexcept
{
    const int last = getNumPoints() - 1;

    if (index < 0 || index > last)
        return;

    auto& p = points[static_cast<std::size_t> (index)];
    p.y = clampUnit (y);

    if (index == 0)
    {
        p.x = 0.0f;
    }
    else if (index == last)
    {
        p.x = 1.0f;
    }
    else
    {
        const float lower = points[static_cast<std::size_t> (index - 1)].x;
        const float upper = points[static_cast<std::size_t> (index + 1)].x;
        const float above = x > lower ? x : lower; // NaN falls back to the left neighbour
        p.x = above < upper ? above : upper;
    }
}

bool EnvelopeShape::removePoint (int index)
{
    // With two points left the upper bound is 0, so no index passes and both ends stay.
    if (index < 1 || index > getNumPoints() - 2)
        return false;

    points.erase (points.begin() + index);
    return true;
}

void EnvelopeShape::setPointCurve (int index, float curve) noexcept
{
    if (index < 0 || index >= getNumPoints())
        return;

    points[static_cast<std::size_t> (index)].curve = clampCurve (curve);
}

void EnvelopeShape::setPointKind (int index, SegmentKind kind) noexcept
{
    if (index < 0 || index >= getNumPoints())
        return;

    points[static_cast<std::size_t> (index)].kind = segmentKindFromNumber (segmentKindNumber (kind));
}

float EnvelopeShape::evaluate (float x) const noexcept
{
    // First point whose x is strictly greater than x.
    const auto next = std::upper_bound (points.begin(), points.end(), x,
                                        [] (float pos, const EnvelopePoint& p) { return pos < p.x; });

    if (next == points.begin())
        return points.front().y;

    // A NaN x also ends here, as no comparison with it is true.
    if (next == points.end())
        return points.back().y;

    // Here the left x <= x < the right x, so the segment always has a width above zero, even
    // beside a vertical step.
    return segmentLevel (*(next - 1), *next, x);
}

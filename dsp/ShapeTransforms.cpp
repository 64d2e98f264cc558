#include "ShapeTransforms.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace
{
// The text form's grid: millionths of the unit.
constexpr long long gridUnit = 1000000;
constexpr long long shiftColumn = gridUnit / 16;

// Rounded as the text form rounds: in double precision, halves away from zero.
long long toGrid (float value) noexcept
{
    return std::llround (static_cast<double> (value) * static_cast<double> (gridUnit));
}

// Read back as the text form is read: divided in double precision, stored as a float.
float fromGrid (long long steps) noexcept
{
    return static_cast<float> (static_cast<double> (steps) / static_cast<double> (gridUnit));
}

// -c, without turning a straight 0 into -0.
float negated (float curve) noexcept
{
    return curve == 0.0f ? 0.0f : -curve;
}

// The tension that runs a segment backwards: a power bend reversed is the
// opposite bend; an S-curve, stairs and pulses reversed are the same kind
// with the same tension (the cells of a pulse mirror into cells of a pulse),
// and so are the counts of triangles and sines.
float reversedTension (const EnvelopePoint& segmentStart) noexcept
{
    return segmentStart.kind == SegmentKind::curve ? negated (segmentStart.curve) : segmentStart.curve;
}

// Moves every point `offset` grid steps later (0 < offset < gridUnit), reading
// the shape as one cycle of a loop.
EnvelopeShape rotate (const EnvelopeShape& shape, long long offset)
{
    // The old position that becomes the new start.
    const long long cut = gridUnit - offset;
    const float cutX = fromGrid (cut);
    const auto& old = shape.getPoints();

    // From the cut to the old end, then from the old start to the cut.
    std::vector<EnvelopePoint> front, back;

    for (const auto& p : old)
    {
        const long long x = toGrid (p.x);

        auto moved = p;
        moved.x = fromGrid (x >= cut ? x - cut : x + offset);
        (x >= cut ? front : back).push_back (moved);
    }

    // The first point at x = 0 always lies before the cut and the last one
    // at x = 1 after it, so neither part is empty. The old end and the old
    // start now meet at `offset`: without a step between them one point will
    // do, the start's, which carries the segment on.
    if (front.back().y == back.front().y)
        front.pop_back();

    std::vector<EnvelopePoint> end;

    if (! front.empty() && front.front().x == 0.0f)
    {
        // Points on the cut: the first of them, where the segment before the
        // cut arrives, ends the new shape; the others, with any steps between
        // them, start it. A single point is needed at both ends.
        const bool single = front.size() < 2 || front[1].x != 0.0f;
        if (single)
            end.push_back ({ 1.0f, front.front().y, 0.0f });
        else
            end.push_back ({ 1.0f, front.front().y, front.front().curve, front.front().kind });

        if (! single)
            front.erase (front.begin());
    }
    else
    {
        // The cut falls inside the segment from the last point before it to
        // the first point after it: split that segment there. A piece of a
        // bent segment follows the same curve law with its bend scaled by
        // the piece's share of the segment's width; the pieces of a segment
        // of another kind both keep its kind and tension.
        auto& left = back.back();
        const auto* a = &old.front();
        const auto* b = &old.back();

        for (std::size_t i = 0; i + 1 < old.size(); ++i)
        {
            if (toGrid (old[i].x) < cut && toGrid (old[i + 1].x) > cut)
            {
                a = &old[i];
                b = &old[i + 1];
                break;
            }
        }

        const float share = (cutX - a->x) / (b->x - a->x);
        const float level = shape.evaluate (cutX);

        if (a->kind == SegmentKind::curve)
        {
            front.insert (front.begin(), { 0.0f, level, a->curve * (1.0f - share) });
            left.curve = a->curve * share;
        }
        else
        {
            front.insert (front.begin(), { 0.0f, level, a->curve, a->kind });
        }
        end.push_back ({ 1.0f, level, 0.0f });
    }

    std::vector<EnvelopePoint> points;
    points.reserve (front.size() + back.size() + end.size());
    points.insert (points.end(), front.begin(), front.end());
    points.insert (points.end(), back.begin(), back.end());
    points.insert (points.end(), end.begin(), end.end());
    return EnvelopeShape (std::move (points));
}
} // namespace

EnvelopeShape invertShape (const EnvelopeShape& shape)
{
    auto points = shape.getPoints();

    for (auto& p : points)
        p.y = fromGrid (gridUnit - toGrid (p.y));

    return EnvelopeShape (std::move (points));
}

EnvelopeShape mirrorShape (const EnvelopeShape& shape)
{
    const auto& old = shape.getPoints();
    const std::size_t n = old.size();
    std::vector<EnvelopePoint> points (n);

    for (std::size_t j = 0; j < n; ++j)
    {
        const auto& source = old[n - 1 - j];

        // The segment leaving new point j is the old segment arriving at its
        // source point, run backwards, with its kind; the last point carries
        // the old last point's unused curve and kind so that mirroring twice
        // restores them.
        const auto& segment = j + 1 < n ? old[n - 2 - j] : old[n - 1];
        points[j] = { fromGrid (gridUnit - toGrid (source.x)), source.y, reversedTension (segment), segment.kind };
    }

    return EnvelopeShape (std::move (points));
}

EnvelopeShape shiftShapeLeft (const EnvelopeShape& shape)
{
    return rotate (shape, gridUnit - shiftColumn);
}

EnvelopeShape shiftShapeRight (const EnvelopeShape& shape)
{
    return rotate (shape, shiftColumn);
}

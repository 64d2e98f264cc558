#include "PaintStroke.h"

#include <algorithm>
#include <cmath>

#include "SegmentLaw.h"

namespace
{
float clamp01 (float v) noexcept
{
    return v > 0.0f ? std::min (v, 1.0f) : 0.0f;
}

// The segment (by its left-hand point) that x falls inside, strictly between
// its ends, or -1.
int segmentAround (const std::vector<EnvelopePoint>& points, float x) noexcept
{
    for (size_t i = 0; i + 1 < points.size(); ++i)
        if (points[i].x < x && x < points[i + 1].x)
            return (int) i;

    return -1;
}

// The level of segment i at x, by the law of its kind.
float levelOnSegment (const std::vector<EnvelopePoint>& points, int i, float x) noexcept
{
    return segmentLevel (points[(size_t) i], points[(size_t) i + 1], x);
}

// The piece of the segment starting at `left` that keeps `share` of its
// width: a bent segment's piece has the bend scaled by the share; a segment
// of another kind keeps its kind and tension.
EnvelopePoint pieceStart (const EnvelopePoint& left, float x, float y, float share) noexcept
{
    if (left.kind == SegmentKind::curve)
        return { x, y, left.curve * share };

    return { x, y, left.curve, left.kind };
}
} // namespace

PaintStroke::PaintStroke (const EnvelopeShape& startShape, EditorGrid gridToUse, Kind kindToUse)
    : start (startShape),
      grid (gridToUse),
      kind (kindToUse),
      levels ((size_t) std::max (1, gridToUse.columns), -1.0f)
{
}

void PaintStroke::paintColumn (int column, float level)
{
    levels[(size_t) std::clamp (column, 0, (int) levels.size() - 1)] = clamp01 (level);
}

void PaintStroke::moveTo (float x, float y)
{
    x = clamp01 (x);
    y = clamp01 (y);

    if (! started)
    {
        started = true;
        startX = lastX = x;
        startY = lastY = y;
        paintColumn (grid.columnAt (x), y);
        return;
    }

    const auto from = grid.columnAt (lastX);
    const auto to = grid.columnAt (x);

    // Columns jumped over take the level of the path at their middles.
    if (from != to)
    {
        const auto step = to > from ? 1 : -1;

        for (int c = from + step; c != to; c += step)
        {
            const auto middle = ((float) c + 0.5f) / (float) grid.columns;
            const auto t = (middle - lastX) / (x - lastX);
            paintColumn (c, lastY + (y - lastY) * t);
        }
    }

    paintColumn (to, y);
    lastX = x;
    lastY = y;
}

EnvelopeShape PaintStroke::result() const
{
    if (! started)
        return start;

    if (kind == Kind::line)
    {
        const auto a = std::min (startX, lastX);
        const auto b = std::max (startX, lastX);

        if (! (a < b))
            return start;

        const auto ya = startX < lastX ? startY : lastY;
        const auto yb = startX < lastX ? lastY : startY;
        return replaceSpan (start, a, b, { { a, ya, 0.0f }, { b, yb, 0.0f } });
    }

    auto first = -1;
    auto last = -1;

    for (int c = 0; c < (int) levels.size(); ++c)
    {
        if (levels[(size_t) c] < 0.0f)
            continue;

        first = first < 0 ? c : first;
        last = c;
    }

    std::vector<EnvelopePoint> span;
    span.reserve ((size_t) (2 * (last - first + 1)));

    for (int c = first; c <= last; ++c)
    {
        const auto level = levels[(size_t) c];
        const auto x0 = grid.columnLine (c);
        const auto x1 = grid.columnLine (c + 1);

        switch (kind)
        {
            case Kind::rampDown: span.push_back ({ x0, level, 0.0f }); span.push_back ({ x1, 0.0f, 0.0f }); break;
            case Kind::rampUp: span.push_back ({ x0, 0.0f, 0.0f }); span.push_back ({ x1, level, 0.0f }); break;
            case Kind::steps:
            case Kind::line: span.push_back ({ x0, level, 0.0f }); span.push_back ({ x1, level, 0.0f }); break;
        }
    }

    // The painted columns are always one run: the pointer's path has no gaps.
    return replaceSpan (start, grid.columnLine (first), grid.columnLine (last + 1), span);
}

EnvelopeShape PaintStroke::replaceSpan (const EnvelopeShape& shape, float a, float b,
                                        const std::vector<EnvelopePoint>& span)
{
    const auto& points = shape.getPoints();
    std::vector<EnvelopePoint> out;
    out.reserve (points.size() + span.size() + 4);

    // Before the span: the points left of it, and where a segment runs into
    // it, its piece up to a (the same curve law, its bend scaled by the
    // piece's share of the width).
    if (a > 0.0f)
    {
        for (const auto& p : points)
            if (p.x < a)
                out.push_back (p);

        if (const auto cut = segmentAround (points, a); cut >= 0)
        {
            const auto& left = points[(size_t) cut];
            const auto& right = points[(size_t) cut + 1];
            const auto share = (a - left.x) / (right.x - left.x);
            out.back() = pieceStart (left, left.x, left.y, share);
            out.push_back ({ a, levelOnSegment (points, cut, a), 0.0f });
        }
        else
        {
            // a lies on points: the level arriving there is the first of them.
            for (const auto& p : points)
            {
                if (p.x == a)
                {
                    out.push_back ({ a, p.y, 0.0f });
                    break;
                }
            }
        }
    }

    out.insert (out.end(), span.begin(), span.end());

    // After the span: where it ends inside a segment, that segment's piece
    // from b; where it ends on points, the last of them; then the rest.
    if (b < 1.0f)
    {
        if (const auto cut = segmentAround (points, b); cut >= 0)
        {
            const auto& left = points[(size_t) cut];
            const auto& right = points[(size_t) cut + 1];
            const auto share = (right.x - b) / (right.x - left.x);
            out.push_back (pieceStart (left, b, levelOnSegment (points, cut, b), share));
        }
        else
        {
            for (auto p = points.rbegin(); p != points.rend(); ++p)
            {
                if (p->x == b)
                {
                    out.push_back (*p);
                    break;
                }
            }
        }

        for (const auto& p : points)
            if (p.x > b)
                out.push_back (p);
    }

    return withoutRedundantPoints (out);
}

EnvelopeShape PaintStroke::withoutRedundantPoints (const std::vector<EnvelopePoint>& points)
{
    std::vector<EnvelopePoint> out;
    out.reserve (points.size());

    for (const auto& p : points)
    {
        // A point equal in place and level to the one before: the later one
        // counts, as its curve shapes what follows.
        if (! out.empty() && out.back().x == p.x && out.back().y == p.y)
        {
            out.back().curve = p.curve;
            out.back().kind = p.kind;
            continue;
        }

        // The middle one of three at one x shows nothing.
        if (out.size() >= 2 && out[out.size() - 2].x == p.x && out.back().x == p.x)
            out.pop_back();

        // A straight point on the straight line between its neighbours.
        if (out.size() >= 2)
        {
            const auto& l = out[out.size() - 2];
            const auto& m = out.back();

            const auto straight = [] (const EnvelopePoint& q) { return q.kind == SegmentKind::curve && q.curve == 0.0f; };

            if (straight (l) && straight (m) && l.x < m.x && m.x < p.x)
            {
                const auto onLine = l.y + (p.y - l.y) * (m.x - l.x) / (p.x - l.x);
                const auto flat = l.y == m.y && m.y == p.y;

                if (flat || std::abs (onLine - m.y) < 1.0e-6f)
                    out.pop_back();
            }
        }

        out.push_back (p);
    }

    return EnvelopeShape (std::move (out));
}

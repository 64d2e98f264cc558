/*
 * Selects envelope points by index and edits them as a group, working on a copy of the shape or of
 * its point list. The lookups are binary searches, so a selection has to stay sorted. moved
 * applies one shared, limited shift to the whole block, while nudged lets each point stop on its
 * own. Both change only the level of the first and last points.
 */
#include "PointSelection.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace PointSelection
{
namespace
{
float clamp01 (float v) noexcept
{
    // NaN fails the comparison and becomes 0.
    return v > 0.0f ? std::min (v, 1.0f) : 0.0f;
}
} // namespace

Indexes normalised (Indexes indexes, const EnvelopeShape& shape)
{
    const auto count = shape.getNumPoints();
    indexes.erase (std::remove_if (indexes.begin(), indexes.end(), [count] (int i) { return i < 0 || i >= count; }),
                   indexes.end());
    std::sort (indexes.begin(), indexes.end());
    // unique drops only adjacent repeats, so the sort has to come first: 3, 1, 3 becomes 1, 3.
    indexes.erase (std::unique (indexes.begin(), indexes.end()), indexes.end());
    return indexes;
}

bool contains (const Indexes& selection, int index) noexcept
{
    return std::binary_search (selection.begin(), selection.end(), index);
}

Indexes toggled (const Indexes& selection, int index)
{
    auto result = selection;
    // The first index not below the wanted one is either the match or the place where inserting
    // keeps the order.
    const auto at = std::lower_bound (result.begin(), result.end(), index);

    if (at != result.end() && *at == index)
        result.erase (at);
    else
        result.insert (at, index);

    return result;
}

Indexes all (const EnvelopeShape& shape)
{
    Indexes result ((size_t) shape.getNumPoints());

    for (int i = 0; i < shape.getNumPoints(); ++i)
        result[(size_t) i] = i;

    return result;
}

Indexes within (const EnvelopeShape& shape, float x0, float y0, float x1, float y1)
{
    // The two corners may come in either order.
    const auto left = std::min (x0, x1), right = std::max (x0, x1);
    const auto bottom = std::min (y0, y1), top = std::max (y0, y1);
    Indexes result;

    for (int i = 0; i < shape.getNumPoints(); ++i)
    {
        const auto& p = shape.getPoint (i);

        if (p.x >= left && p.x <= right && p.y >= bottom && p.y <= top)
            result.push_back (i);
    }

    return result;
}

EnvelopeShape moved (const EnvelopeShape& shape, const Indexes& selection, float dx, float dy)
{
    auto points = shape.getPoints();
    const auto last = (int) points.size() - 1;
    const auto isSelected = [&selection] (int i) { return contains (selection, i); };
    const auto movesInTime = [&] (int i) { return i > 0 && i < last && isSelected (i); };

    // The block's limits: in time, no moved point passes a point that stays.
    auto lowest = -std::numeric_limits<float>::infinity(), highest = std::numeric_limits<float>::infinity();
    auto dyLow = -std::numeric_limits<float>::infinity(), dyHigh = std::numeric_limits<float>::infinity();

    for (const auto i : selection)
    {
        if (i < 0 || i > last)
            continue;

        const auto& p = points[(size_t) i];
        // The tightest point limits the block: levels 0.2 and 0.9 allow dy from -0.2 to 0.1.
        dyLow = std::max (dyLow, -p.y);
        dyHigh = std::min (dyHigh, 1.0f - p.y);

        if (! movesInTime (i))
            continue;

        // Only neighbours that stay in time set a limit. With points at 0, 0.4, 0.6 and 1 and the
        // inner two selected, 0.4 gives lowest -0.4 and 0.6 gives highest 0.4, so a dx of 0.5
        // becomes 0.4.
        if (! movesInTime (i - 1))
            lowest = std::max (lowest, points[(size_t) i - 1].x - p.x);
        if (! movesInTime (i + 1))
            highest = std::min (highest, points[(size_t) i + 1].x - p.x);
    }

    // Widening both limits to include 0 keeps clamp's lower bound from exceeding its upper one. A
    // shift that is not finite counts as no move.
    dx = std::isfinite (dx) ? std::clamp (dx, std::min (lowest, 0.0f), std::max (highest, 0.0f)) : 0.0f;
    dy = std::isfinite (dy) ? std::clamp (dy, std::min (dyLow, 0.0f), std::max (dyHigh, 0.0f)) : 0.0f;

    for (const auto i : selection)
    {
        if (i < 0 || i > last)
            continue;

        auto& p = points[(size_t) i];
        p.y = clamp01 (p.y + dy);

        if (movesInTime (i))
            p.x = clamp01 (p.x + dx);
    }

    // Rounding must not let a moved point pass a neighbour that stays.
    for (int i = 1; i < last; ++i)
        if (movesInTime (i))
            points[(size_t) i].x = std::max (points[(size_t) i].x, points[(size_t) i - 1].x);
    // Runs from the right so that a limit set by a staying point carries back through a run of
    // moved ones.
    for (int i = last - 1; i > 0; --i)
        if (movesInTime (i))
            points[(size_t) i].x = std::min (points[(size_t) i].x, points[(size_t) i + 1].x);

    return EnvelopeShape (std::move (points));
}

EnvelopeShape nudged (const EnvelopeShape& shape, const Indexes& selection, float dx, float dy)
{
    auto points = shape.getPoints();
    const auto last = (int) points.size() - 1;
    // The level loop below indexes without a range check and would add dy twice for a repeated
    // index.
    const auto chosen = normalised (selection, shape);
    const auto movesInTime = [&] (int i) { return i > 0 && i < last && contains (chosen, i); };

    dx = std::isfinite (dx) ? dx : 0.0f;
    dy = std::isfinite (dy) ? dy : 0.0f;

    for (const auto i : chosen)
        points[(size_t) i].y = clamp01 (points[(size_t) i].y + dy);

    // From the side the points move towards, so that each one stops at the
    // place its neighbour on that side has already taken.
    if (dx > 0.0f)
    {
        // With points at 0, 0.85, 0.9 and 1, the inner two selected and dx 0.2, 0.9 stops at 1
        // first and 0.85 then closes up to it.
        for (int i = last - 1; i > 0; --i)
            if (movesInTime (i))
                points[(size_t) i].x = std::min (points[(size_t) i].x + dx, points[(size_t) i + 1].x);
    }
    else if (dx < 0.0f)
    {
        // The mirror case runs left to right, so each left neighbour has already moved.
        for (int i = 1; i < last; ++i)
            if (movesInTime (i))
                points[(size_t) i].x = std::max (points[(size_t) i].x + dx, points[(size_t) i - 1].x);
    }

    return EnvelopeShape (std::move (points));
}

EnvelopeShape scaled (const EnvelopeShape& shape, const Indexes& selection, float factor)
{
    auto points = shape.getPoints();
    // Low starts above high, so a selection without a valid index is recognised below and returns
    // the shape as it was.
    auto low = 1.0f, high = 0.0f;

    for (const auto i : selection)
    {
        if (i < 0 || i >= (int) points.size())
            continue;

        low = std::min (low, points[(size_t) i].y);
        high = std::max (high, points[(size_t) i].y);
    }

    if (low > high || ! std::isfinite (factor))
        return shape;

    const auto middle = (low + high) * 0.5f;

    // Levels 0.2 and 0.6 with factor 2 spread about 0.4 to 0 and 0.8; factor 0 would put both at
    // 0.4.
    for (const auto i : selection)
        if (i >= 0 && i < (int) points.size())
            points[(size_t) i].y = clamp01 (middle + (points[(size_t) i].y - middle) * factor);

    return EnvelopeShape (std::move (points));
}

EnvelopeShape withoutSelected (const EnvelopeShape& shape, const Indexes& selection)
{
    auto result = shape;

    // Goes from the highest index down, so that a removal does not shift the indexes still to
    // come.
    for (auto i = selection.rbegin(); i != selection.rend(); ++i)
        result.removePoint (*i);

    return result;
}
} // namespace PointSelection

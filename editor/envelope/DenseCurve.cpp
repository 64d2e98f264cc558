#include "DenseCurve.h"

#include <algorithm>

#include "SegmentLaw.h"

namespace
{
constexpr int denseSamples = 8; // per column, where a segment of another kind than curve runs

// The level the curve approaches at x from the left, where `next` is the
// first point at or past x and the point before it lies before x.
float levelArrivingAt (const EnvelopeShape& shape, int next, float x) noexcept
{
    return segmentLevel (shape.getPoint (next - 1), shape.getPoint (next), x);
}
} // namespace

std::vector<DenseCurveColumn> measureDenseCurve (const EnvelopeShape& shape, int columns)
{
    const auto n = shape.getNumPoints();
    const auto count = std::max (1, columns);
    std::vector<DenseCurveColumn> measured ((size_t) count);

    auto entry = shape.getPoint (0).y;
    int next = 0; // the first point not yet taken into a column

    for (int c = 0; c < count; ++c)
    {
        const auto lastColumn = c == count - 1;
        const auto end = (float) (c + 1) / (float) count;
        auto& column = measured[(size_t) c];
        column = { entry, entry };

        // The segment running into the column starts at the point before.
        auto otherKind = next > 0 && shape.getPoint (next - 1).kind != SegmentKind::curve;

        while (next < n && (lastColumn || shape.getPoint (next).x < end))
        {
            const auto& p = shape.getPoint (next++);
            column.low = std::min (column.low, p.y);
            column.high = std::max (column.high, p.y);
            otherKind = otherKind || p.kind != SegmentKind::curve;
        }

        // Segments of the other kinds turn inside a column: their levels there
        // are sampled as well.
        if (otherKind)
        {
            const auto start = (float) c / (float) count;

            for (int k = 0; k < denseSamples; ++k)
            {
                const auto y = shape.evaluate (start + ((float) k + 0.5f) / (float) (denseSamples * count));
                column.low = std::min (column.low, y);
                column.high = std::max (column.high, y);
            }
        }

        // The last point lies at x = 1, so every other column ends before a point.
        const auto exit = lastColumn ? shape.getPoint (n - 1).y : levelArrivingAt (shape, next, end);
        column.low = std::min (column.low, exit);
        column.high = std::max (column.high, exit);
        entry = exit;
    }

    return measured;
}

#include "DenseCurvePath.h"

#include "ShapeCurve.h"

namespace
{
// The level the curve approaches at x from the left, where `next` is the
// first point at or past x and the point before it lies before x.
float levelArrivingAt (const EnvelopeShape& shape, int next, float x) noexcept
{
    const auto& a = shape.getPoint (next - 1);
    const auto& b = shape.getPoint (next);
    const auto t = (x - a.x) / (b.x - a.x);
    return a.y + (b.y - a.y) * applyCurve (t, a.curve);
}
} // namespace

juce::Path makeDenseCurvePath (const EnvelopeShape& shape, juce::Rectangle<float> area, int columns)
{
    const auto n = shape.getNumPoints();
    const auto count = juce::jmax (1, columns);
    const auto screenX = [&] (int column) { return area.getX() + area.getWidth() * (float) column / (float) count; };
    const auto screenY = [&] (float y) { return area.getY() + area.getHeight() - area.getHeight() * y; };

    juce::Path path;
    path.preallocateSpace (count * 4 * 3 + 8);

    auto entry = shape.getPoint (0).y;
    path.startNewSubPath (screenX (0), screenY (entry));
    int next = 0; // the first point not yet taken into a column

    for (int c = 0; c < count; ++c)
    {
        const auto lastColumn = c == count - 1;
        const auto end = (float) (c + 1) / (float) count;

        // The levels through the column, in order: the entry (step 0), every
        // point inside, the exit. The first step at which each extreme occurs.
        auto low = entry, high = entry;
        int lowAt = 0, highAt = 0, step = 0;

        const auto take = [&] (float y) {
            ++step;

            if (y < low)
            {
                low = y;
                lowAt = step;
            }

            if (y > high)
            {
                high = y;
                highAt = step;
            }
        };

        while (next < n && (lastColumn || shape.getPoint (next).x < end))
            take (shape.getPoint (next++).y);

        const auto exit = lastColumn ? shape.getPoint (n - 1).y : levelArrivingAt (shape, next, end);
        take (exit);

        // Extremes at the entry or the exit lie on the line to the exit anyway.
        const auto middle = (screenX (c) + screenX (c + 1)) * 0.5f;
        const auto lowInside = lowAt > 0 && lowAt < step;
        const auto highInside = highAt > 0 && highAt < step;

        if (lowInside && highInside)
        {
            path.lineTo (middle, screenY (lowAt < highAt ? low : high));
            path.lineTo (middle, screenY (lowAt < highAt ? high : low));
        }
        else if (lowInside || highInside)
        {
            path.lineTo (middle, screenY (lowInside ? low : high));
        }

        path.lineTo (screenX (c + 1), screenY (exit));
        entry = exit;
    }

    return path;
}

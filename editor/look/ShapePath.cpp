/*
 * Traces an envelope shape from point to point as one connected line, leaving the mapping to
 * drawing coordinates to `place`. The left point of a segment decides how it is drawn: sampled
 * through segmentLevel(), split into pieces with applyCurve(), or as one straight line.
 */
#include "ShapePath.h"

#include <cmath>

#include "SegmentLaw.h"
#include "ShapeCurve.h"

namespace ShapePath
{
juce::Path create (const EnvelopeShape& shape, const Place& place, float width, float density)
{
    juce::Path path;
    const auto& first = shape.getPoint (0);
    path.startNewSubPath (place (first.x, first.y));

    for (int i = 0; i < shape.getNumPoints() - 1; ++i)
    {
        const auto& a = shape.getPoint (i);
        const auto& b = shape.getPoint (i + 1);

        if (a.kind != SegmentKind::curve && b.x > a.x)
        {
            const auto stepped = a.kind == SegmentKind::hold || a.kind == SegmentKind::stairs || a.kind == SegmentKind::pulse;
            // Half a cycle at width 200 and density 2 gives 0.5 * 200 * 2 * 2 = 400 samples. A
            // density below 1 counts as 1.
            const auto samples = juce::jlimit (2, 8192, (int) std::ceil ((b.x - a.x) * width * juce::jmax (1.0f, density) * 2.0f));
            auto level = a.y;

            for (int j = 1; j < samples; ++j)
            {
                const auto x = a.x + (b.x - a.x) * (float) j / (float) samples;
                const auto next = segmentLevel (a, b, x);

                // Runs flat to x at the old level first, so the jump is upright instead of slanted
                // across one sample.
                if (stepped && next != level)
                    path.lineTo (place (x, level));

                path.lineTo (place (x, next));
                level = next;
            }

            // The level the segment arrives with, then the jump to the next point's.
            const auto arriving = a.y + (b.y - a.y) * segmentFraction (a.kind, std::nextafter (1.0f, 0.0f), a.curve);
            // The fraction just below 1 gives the level before the end. A stepped kind stays flat
            // up to b.x, so a last change is upright too.
            path.lineTo (place (b.x, stepped ? level : arriving));
            path.lineTo (place (b.x, arriving));
            path.lineTo (place (b.x, b.y));
        }
        else if (std::abs (a.curve) > 0.001f && b.x > a.x)
        {
            // Half a cycle at width 60 gives 0.5 * 60 / 3 = 10 pieces.
            const auto pieces = juce::jlimit (8, 96, (int) ((b.x - a.x) * width / 3.0f));

            for (int j = 1; j <= pieces; ++j)
            {
                const auto t = (float) j / (float) pieces;
                path.lineTo (place (a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * applyCurve (t, a.curve)));
            }
        }
        else
        {
            // Also takes segments of no width, where the line is a vertical jump.
            path.lineTo (place (b.x, b.y));
        }
    }

    return path;
}

bool hasOtherKinds (const EnvelopeShape& shape) noexcept
{
    for (int i = 0; i < shape.getNumPoints() - 1; ++i)
        if (shape.getPoint (i).kind != SegmentKind::curve)
            return true;

    return false;
}
} // namespace ShapePath

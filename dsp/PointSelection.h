#pragma once

#include <vector>

#include "EnvelopeShape.h"

// Several points of a shape at once: which are selected, and the edits made
// to all of them together. The selection is a sorted list of point indexes
// without repeats. Every edit returns a new shape that keeps the shape
// invariants and leaves its arguments alone.
namespace PointSelection
{
using Indexes = std::vector<int>;

// Sorted, without repeats, and only indexes of the shape's points.
Indexes normalised (Indexes indexes, const EnvelopeShape& shape);

bool contains (const Indexes& selection, int index) noexcept;

// `index` added, or taken out when it was in.
Indexes toggled (const Indexes& selection, int index);

Indexes all (const EnvelopeShape& shape);

// The points whose positions (x, y) lie within x0..x1 and y0..y1, ends included.
Indexes within (const EnvelopeShape& shape, float x0, float y0, float x1, float y1);

// The selected points moved together by dx in time and dy in level, as one
// block: the move is held so that no moved point passes a point that stays,
// and so that every moved level stays within 0 to 1. The first and last
// points stay at the edges (they move in level only). Curves are kept.
EnvelopeShape moved (const EnvelopeShape& shape, const Indexes& selection, float dx, float dy);

// The selected points moved by a keyboard step, each as far as it can go:
// a level stops at 0 or 1, a time at a neighbour that stays (the first and
// last points stay at the edges and move in level only), and a point held
// there holds the selected points behind it, which close up to it. So a step
// never does nothing while any selected point can still move that way.
EnvelopeShape nudged (const EnvelopeShape& shape, const Indexes& selection, float dx, float dy);

// The selected points' levels scaled by `factor` about the middle of their
// range ((lowest + highest) / 2), each clamped to 0..1.
EnvelopeShape scaled (const EnvelopeShape& shape, const Indexes& selection, float factor);

// The shape without the selected inner points (the first and last stay).
EnvelopeShape withoutSelected (const EnvelopeShape& shape, const Indexes& selection);
} // namespace PointSelection

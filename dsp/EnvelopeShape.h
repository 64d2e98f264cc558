#pragma once

#include "EnvelopePoint.h"

#include <cstddef>
#include <vector>

// Repairs a list of breakpoints so that it forms a valid shape:
//  1. a non-finite x becomes 0, y becomes 1, curve becomes 0; then x and y
//     are clamped to 0..1 and curve to -1..1; a kind without a number
//     becomes curve;
//  2. the points are sorted by x with a stable sort (equal x keep their order);
//  3. fewer than two points become (0, v, 0), (1, v, 0), v being the y of the
//     single point left, or 1 when there was none;
//  4. the first x is set to 0 and the last x to 1.
void sanitise (std::vector<EnvelopePoint>& points);

// The user-drawn curve of one envelope lane over one cycle: an ordered list
// of breakpoints, held and copied as a plain value (no lock, no listeners).
//
// Every EnvelopeShape satisfies these invariants, established on
// construction and kept by every operation:
//  - at least two points;
//  - the first point has x = 0, the last x = 1;
//  - x never decreases (equal x make a vertical step);
//  - every field is finite and in range (x, y in 0..1, curve in -1..1,
//    kind one of the numbered kinds).
class EnvelopeShape
{
public:
    // The flat line at the top: (0, 1, 0), (1, 1, 0).
    EnvelopeShape();

    // Takes any list of points and repairs it with sanitise().
    explicit EnvelopeShape (std::vector<EnvelopePoint> points);

    int getNumPoints() const noexcept { return static_cast<int> (points.size()); }

    // The point at `index`, which must be 0 <= index < getNumPoints().
    const EnvelopePoint& getPoint (int index) const noexcept { return points[static_cast<std::size_t> (index)]; }

    const std::vector<EnvelopePoint>& getPoints() const noexcept { return points; }

    // Adds a straight point (curve 0) at (x, y), both clamped to 0..1 (NaN
    // becomes 0). It lands after the first point, before the last one and
    // after any points sharing its x. Returns its index.
    int insertPoint (float x, float y);

    // Moves point `index` to y (clamped like insertPoint) and to x held
    // between its neighbours' x; the first point stays at x = 0 and the last
    // at x = 1. The curve is kept. Out-of-range indexes are ignored.
    void movePoint (int index, float x, float y) noexcept;

    // Removes an inner point (1 <= index <= getNumPoints() - 2) and returns
    // true; for any other index returns false and changes nothing.
    bool removePoint (int index);

    // Sets the curve of point `index`, clamped to -1..1 (NaN becomes -1).
    // Out-of-range indexes are ignored.
    void setPointCurve (int index, float curve) noexcept;

    // Sets the kind of the segment starting at point `index` (a kind without
    // a number becomes curve). Out-of-range indexes are ignored.
    void setPointKind (int index, SegmentKind kind) noexcept;

    // The level at x, in single precision, by the law of the segment's kind
    // (see SegmentLaw.h). Before the first point: the first
    // y; at or past the last point: the last y. Where several points share
    // one x the last of them counts.
    float evaluate (float x) const noexcept;

    friend bool operator== (const EnvelopeShape& a, const EnvelopeShape& b) { return a.points == b.points; }
    friend bool operator!= (const EnvelopeShape& a, const EnvelopeShape& b) { return ! (a == b); }

private:
    std::vector<EnvelopePoint> points;
};

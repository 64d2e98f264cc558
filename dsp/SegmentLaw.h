#pragma once

#include "EnvelopePoint.h"
#include "SegmentKind.h"

// How a segment runs from its left-hand point a to its right-hand point b,
// all in single precision. With t = (x - a.x) / (b.x - a.x) and c = a.curve
// the level is a.y + (b.y - a.y) * f, where f is:
//   curve     applyCurve (t, c)
//   hold      0
//   sCurve    0.5 * applyCurve (2t, c) for t < 0.5, else 1 - 0.5 * applyCurve (2 - 2t, c)
//   stairs    floor (t N) / (N - 1)
//   pulse     0 where frac (t N) < 0.5, else 1
//   triangle  1 - |1 - 2 frac (t N)|
//   sine      0.5 - 0.5 cos (2 pi N t)
// with N = segmentCount (c) and frac (u) = u - floor (u).

// The number of steps, pulses, triangles or cycles of a segment with tension
// c: the nearest integer to 8 * 2^(2c), held to 2..32 (c = -1, -0.5, 0, 0.5,
// 1 give 2, 4, 8, 16, 32). A tension outside -1..1 counts as the nearest end.
int segmentCount (float tension) noexcept;

// f above for t in 0..1. Where t * N rounds up to N just before the
// segment's end, stairs stay on their last step (f never passes 1). A kind
// without a number counts as curve.
float segmentFraction (SegmentKind kind, float t, float tension) noexcept;

// The level of the segment from a to b at x (a.x <= x <= b.x); a segment of
// no width is a step and gives b.y.
float segmentLevel (const EnvelopePoint& a, const EnvelopePoint& b, float x) noexcept;

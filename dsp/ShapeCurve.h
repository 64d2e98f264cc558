#pragma once

// Bends a position t (0..1) within a segment by `curve` (-1..1), in single
// precision: with k = 9 * curve the result is (e^(k t) - 1) / (e^k - 1), or t
// itself when |k| < 0.001. The result runs from 0 at t = 0 to 1 at t = 1; a
// positive curve starts slowly and ends steeply, a negative one the reverse.
float applyCurve (float t, float curve) noexcept;

#pragma once

#include "SegmentKind.h"

// The counts of the kinds that repeat (stairs, pulse, triangle, sine) as the
// editor sets them: whole numbers 2..32, each held by the tension that
// segmentCount (SegmentLaw.h) turns back into it.
namespace SegmentCounts
{
inline constexpr int fewest = 2;
inline constexpr int most = 32;

// Whether the kind's tension is a count of steps, pulses, triangles or cycles.
bool isCounted (SegmentKind kind) noexcept;

// Whether the kind has a tension at all (every kind but hold).
bool hasTension (SegmentKind kind) noexcept;

// The tension whose count is `count` (held to 2..32): 0.5 * log2 (count / 8),
// so 2, 8 and 32 are -1, 0 and 1.
float tensionFor (int count) noexcept;

// Dragging a count: the counts lie along a ladder, 6 px each and the powers
// of two 24 px each, so that those are easy to stop at. Returns the count
// `pixels` along the ladder from the middle of `startCount`'s rung (up is
// positive), held to 2..32.
inline constexpr float rungPixels = 6.0f;
inline constexpr float powerOfTwoRungPixels = 24.0f;
int countAfterDrag (int startCount, float pixels) noexcept;

// The noun a count is read with: "steps", "pulses", "triangles", "cycles"
// (one of each for a count of 1, which no segment has); empty for the kinds
// without a count.
const char* countNoun (SegmentKind kind) noexcept;
} // namespace SegmentCounts

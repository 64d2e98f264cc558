#pragma once

// The form of the segment that starts at a point and runs to the next one.
// The point's curve (-1..1) is the segment's tension; see SegmentLaw.h for
// what each kind does with it. The numbers are the ones saved in the text
// form and the saved state, so they never change.
enum class SegmentKind : int
{
    curve = 0,    // the power bend of applyCurve
    hold = 1,     // stays at the left level; the right level starts at the right point
    sCurve = 2,   // two mirrored bends meeting half way
    stairs = 3,   // N equal steps from the left level to the right one
    pulse = 4,    // N cells, each at the left level and then, half way, at the right one
    triangle = 5, // N triangles from the left level to the right one and back
    sine = 6      // N raised-cosine cycles from the left level to the right one and back
};

inline constexpr int numSegmentKinds = 7;

inline constexpr bool isSegmentKindNumber (int number) noexcept
{
    return number >= 0 && number < numSegmentKinds;
}

// The kind numbered `number`, or curve for any number that names no kind.
inline constexpr SegmentKind segmentKindFromNumber (int number) noexcept
{
    return isSegmentKindNumber (number) ? static_cast<SegmentKind> (number) : SegmentKind::curve;
}

inline constexpr int segmentKindNumber (SegmentKind kind) noexcept
{
    return static_cast<int> (kind);
}

#pragma once

#include "SegmentKind.h"

// One breakpoint of an envelope on the unit square. `kind` and `curve` shape
// the segment that starts here and runs to the next point (a curve kind with
// curve 0 is straight; for the other kinds curve is the tension, see
// SegmentLaw.h); the last point's kind and curve shape nothing but are kept
// and saved like the others.
struct EnvelopePoint
{
    float x = 0.0f;     // position in the cycle, 0..1
    float y = 0.0f;     // level, 0..1
    float curve = 0.0f; // bend or tension of the outgoing segment, -1..1
    SegmentKind kind = SegmentKind::curve; // form of the outgoing segment
};

inline bool operator== (const EnvelopePoint& a, const EnvelopePoint& b) noexcept
{
    return a.x == b.x && a.y == b.y && a.curve == b.curve && a.kind == b.kind;
}

inline bool operator!= (const EnvelopePoint& a, const EnvelopePoint& b) noexcept
{
    return ! (a == b);
}

#pragma once

// One breakpoint of an envelope on the unit square. `curve` bends the segment
// that starts here and runs to the next point (0 = straight, -1..1); the last
// point's curve shapes nothing but is kept and saved like the others.
struct EnvelopePoint
{
    float x = 0.0f;     // position in the cycle, 0..1
    float y = 0.0f;     // level, 0..1
    float curve = 0.0f; // bend of the outgoing segment, -1..1
};

inline bool operator== (const EnvelopePoint& a, const EnvelopePoint& b) noexcept
{
    return a.x == b.x && a.y == b.y && a.curve == b.curve;
}

inline bool operator!= (const EnvelopePoint& a, const EnvelopePoint& b) noexcept
{
    return ! (a == b);
}

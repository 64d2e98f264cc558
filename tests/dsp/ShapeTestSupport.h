/*
 * Lets tests check a whole EnvelopeShape in one assertion and read its points when a comparison
 * fails. isValidShape stops at the first broken rule and returns the reason as the failure
 * message. GoogleTest finds the PrintTo overloads by argument type and uses them to print compared
 * values.
 */
#pragma once

#include "EnvelopeShape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

// Checks the invariants every EnvelopeShape must keep: at least two points,
// x from 0 to 1 never decreasing, every field finite and in range.
inline ::testing::AssertionResult isValidShape (const EnvelopeShape& shape)
{
    const auto& pts = shape.getPoints();

    // Has to come first: front() and back() below are undefined on an empty vector.
    if (pts.size() < 2)
        return ::testing::AssertionFailure() << "only " << pts.size() << " points";
    if (pts.front().x != 0.0f || pts.back().x != 1.0f)
        return ::testing::AssertionFailure() << "ends at x = " << pts.front().x << " and " << pts.back().x;

    for (size_t i = 0; i < pts.size(); ++i)
    {
        const auto& p = pts[i];

        // Negated ranges also catch NaN, which fails every ordered comparison and would slip past
        // a test such as p.x < 0.
        if (! (p.x >= 0.0f && p.x <= 1.0f) || ! (p.y >= 0.0f && p.y <= 1.0f)
            || ! (p.curve >= -1.0f && p.curve <= 1.0f))
            return ::testing::AssertionFailure() << "point " << i << " out of range: ("
                                                 << p.x << ", " << p.y << ", " << p.curve << ")";
        // Equal x is allowed, since two points at one x make a step.
        if (i > 0 && p.x < pts[i - 1].x)
            return ::testing::AssertionFailure() << "x decreases at point " << i;
    }

    return ::testing::AssertionSuccess();
}

// Readable failure messages for points and shapes.
inline void PrintTo (const EnvelopePoint& p, std::ostream* os)
{
    *os << '(' << p.x << ", " << p.y << ", " << p.curve;
    if (p.kind != SegmentKind::curve)
        *os << ", kind " << static_cast<int> (p.kind);
    *os << ')';
}

inline void PrintTo (const EnvelopeShape& shape, std::ostream* os)
{
    *os << '[';
    for (int i = 0; i < shape.getNumPoints(); ++i)
    {
        if (i > 0)
            *os << ' ';
        PrintTo (shape.getPoint (i), os);
    }
    *os << ']';
}

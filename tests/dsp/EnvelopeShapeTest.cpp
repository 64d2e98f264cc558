/*
 * Checks a piecewise envelope described by a list of points (x, y, curve), where the output is
 * interpolated between neighbouring points and each segment is bent by its left point. The tests
 * evaluate shapes, edit them by index and repair broken lists, then compare results with
 * hand-worked values or with a slower reference calculation. Edits start from a freshly built
 * shape, so one table row cannot affect the next. The rules behind them all are that x never
 * decreases along the list, the first point sits at 0, the last at 1, and at least two points
 * remain.
 */
#include "EnvelopeShape.h"
#include "ShapeCurve.h"
#include "ShapeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
// NaN compares unequal even to itself, so it appears only as an input; the expected columns hold
// the finite value that replaces it.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

using Points = std::vector<EnvelopePoint>;

// (0, 0.2), (0.3, 0.8), (0.6, 0.4), (1, 0.9), with a distinct curve on each point.
EnvelopeShape fourPointShape()
{
    // Every x, y and curve differs from point to point, so an edit that touches the wrong point or
    // swaps two of them shows up in a comparison.
    return EnvelopeShape (Points { { 0.0f, 0.2f, 0.1f }, { 0.3f, 0.8f, -0.2f },
                                   { 0.6f, 0.4f, 0.3f }, { 1.0f, 0.9f, 0.4f } });
}
} // namespace

// ---------------------------------------------------------------- evaluate

TEST (EnvelopeShapeEvaluate, DefaultShapeIsOneEverywhere)
{
    const EnvelopeShape shape;

    // Exact equality is reasonable here because both ends are 1: the difference scaled by the
    // curve is 0, so nothing is added to 1.
    for (float x : { -1.0f, 0.0f, 1e-7f, 0.25f, 0.5f, 0.999999f, 1.0f, 2.0f, kNaN, kInf, -kInf })
        EXPECT_EQ (shape.evaluate (x), 1.0f) << x;
}

TEST (EnvelopeShapeEvaluate, StraightSegmentsInterpolate)
{
    const EnvelopeShape shape (Points { { 0.0f, 0.0f, 0.0f }, { 0.5f, 1.0f, 0.0f }, { 1.0f, 0.5f, 0.0f } });

    // 0.25 is halfway through the rising segment, giving 0.5; 0.75 is halfway from 1 down to 0.5,
    // giving 0.75.
    EXPECT_FLOAT_EQ (shape.evaluate (0.25f), 0.5f);
    EXPECT_FLOAT_EQ (shape.evaluate (0.5f), 1.0f);
    EXPECT_FLOAT_EQ (shape.evaluate (0.75f), 0.75f);
    EXPECT_EQ (shape.evaluate (-0.5f), 0.0f); // before the shape: first y
    EXPECT_EQ (shape.evaluate (1.5f), 0.5f);  // past the shape: last y
}

TEST (EnvelopeShapeEvaluate, SegmentIsBentByItsLeftPoint)
{
    // Falling segment bent by the left point's 0.5; the right point's curve plays no part.
    const EnvelopeShape shape (Points { { 0.0f, 0.0f, 0.0f }, { 0.2f, 1.0f, 0.5f },
                                        { 0.6f, 0.0f, -1.0f }, { 1.0f, 0.0f, 1.0f } });
    // x = 0.4 is halfway from 0.2 to 0.6, so the upper exponent is half the lower one, 2.25
    // against 4.5. The segment falls from 1 to 0, so the expected level is 1 - 0.0953, about
    // 0.905.
    const double bent = (std::exp (2.25) - 1.0) / (std::exp (4.5) - 1.0); // about 0.0953

    EXPECT_NEAR (shape.evaluate (0.4f), 1.0 - bent, 1e-6);
    EXPECT_FLOAT_EQ (shape.evaluate (0.1f), 0.5f); // first segment straight
    EXPECT_EQ (shape.evaluate (0.8f), 0.0f);       // flat segment stays flat whatever its curve
}

TEST (EnvelopeShapeEvaluate, CoincidingPointsTakeTheLastOne)
{
    // Three points at 0.5: a step from 1 down to 0.3, then a spike to 0.6.
    const EnvelopeShape shape (Points { { 0.0f, 1.0f, 0.0f }, { 0.5f, 1.0f, 0.0f }, { 0.5f, 0.3f, 0.0f },
                                        { 0.5f, 0.6f, 0.0f }, { 1.0f, 0.0f, 0.0f } });

    // The largest float below 0.5 still belongs to the flat segment from 1 to 1, so the step must
    // not leak to its left.
    EXPECT_EQ (shape.evaluate (std::nextafter (0.5f, 0.0f)), 1.0f);
    EXPECT_FLOAT_EQ (shape.evaluate (0.5f), 0.6f);
    // Halfway from 0.6 to 0 is 0.3, which shows that the following segment starts at the last of
    // the coinciding points.
    EXPECT_FLOAT_EQ (shape.evaluate (0.75f), 0.3f);

    // Vertical steps at both ends: the value at 0 is the last of the points at 0;
    // at 1 it is the last point's y.
    const EnvelopeShape ends (Points { { 0.0f, 0.1f, 0.0f }, { 0.0f, 0.9f, 0.0f }, { 1.0f, 0.9f, 0.0f },
                                       { 1.0f, 0.2f, 0.0f } });
    EXPECT_FLOAT_EQ (ends.evaluate (0.0f), 0.9f);
    EXPECT_FLOAT_EQ (ends.evaluate (std::nextafter (1.0f, 0.0f)), 0.9f);
    EXPECT_FLOAT_EQ (ends.evaluate (1.0f), 0.2f);
}

TEST (EnvelopeShapeEvaluate, BinarySearchAgreesWithALinearScan)
{
    // The fixed seed makes every run draw the same shapes, so a reported round can be reproduced.
    std::mt19937 rng (1234);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    // Lists of 0 or 1 point are included on purpose; construction turns them into two-point
    // shapes.
    std::uniform_int_distribution<int> count (0, 30);

    for (int round = 0; round < 200; ++round)
    {
        Points pts;
        const int n = count (rng);
        for (int i = 0; i < n; ++i)
            // Coarse x values so that coinciding points are frequent.
            pts.push_back ({ std::round (unit (rng) * 16.0f) / 16.0f, unit (rng), unit (rng) * 2.0f - 1.0f });

        const EnvelopeShape shape (pts);
        // The reference reads the stored points rather than pts, which is still unsorted and
        // without pinned ends.
        const auto& p = shape.getPoints();

        for (int i = 0; i <= 64; ++i)
        {
            // Steps of 1/64 hit every multiple of 1/16 exactly, both being exact in float, so many
            // queries land right on a point or a group of coinciding points.
            const float x = static_cast<float> (i) / 64.0f;

            // The segment is the one ending at the first point beyond x.
            size_t next = 0;
            // Points at exactly x are passed over too, so the left end becomes the last of them.
            // At x = 1 the scan runs off the list and the last y is used.
            while (next < p.size() && ! (p[next].x > x))
                ++next;

            float expected;
            if (next == 0)
                expected = p.front().y;
            else if (next == p.size())
                expected = p.back().y;
            else
            {
                // Here a.x <= x < b.x, so the division below never has a zero width, even with
                // coinciding points in the list.
                const auto& a = p[next - 1];
                const auto& b = p[next];
                expected = a.y + (b.y - a.y) * applyCurve ((x - a.x) / (b.x - a.x), a.curve);
            }

            // Exact comparison ties evaluate to the same order of float operations as the formula
            // above; an algebraically equal rewrite of either could round differently and fail.
            ASSERT_EQ (shape.evaluate (x), expected) << "round " << round << " x " << x;
        }
    }
}

// ------------------------------------------------------------ insertPoint

TEST (EnvelopeShapeInsert, IndexFollowsPosition)
{
    struct Case { float x, y; int index; EnvelopePoint inserted; };

    // The index counts the points that end up before the new one: 0.45 lies after 0 and 0.3, so it
    // gets 2. Clamping comes first, so -2 is placed as if 0 had been asked for.
    const Case cases[] = {
        { 0.0f, 0.5f, 1, { 0.0f, 0.5f, 0.0f } },   // at x = 0: right after the first point
        { 0.1f, 0.5f, 1, { 0.1f, 0.5f, 0.0f } },
        { 0.3f, 0.5f, 2, { 0.3f, 0.5f, 0.0f } },   // at an inner point's x: after it
        { 0.45f, 0.5f, 2, { 0.45f, 0.5f, 0.0f } },
        { 0.6f, 0.5f, 3, { 0.6f, 0.5f, 0.0f } },
        { 1.0f, 0.5f, 3, { 1.0f, 0.5f, 0.0f } },   // at x = 1: just before the last point
        { -2.0f, 5.0f, 1, { 0.0f, 1.0f, 0.0f } },  // clamped
        { 7.0f, -3.0f, 3, { 1.0f, 0.0f, 0.0f } },
        { kNaN, kNaN, 1, { 0.0f, 0.0f, 0.0f } },     // not a number becomes 0
        { kInf, -kInf, 3, { 1.0f, 0.0f, 0.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "insert at (" << c.x << ", " << c.y << ")");
        EnvelopeShape shape = fourPointShape();
        const EnvelopeShape before = shape;

        // Both checks stop the test on failure because the lines below use the index to read and
        // remove the point.
        ASSERT_EQ (shape.insertPoint (c.x, c.y), c.index);
        ASSERT_EQ (shape.getNumPoints(), 5);
        EXPECT_EQ (shape.getPoint (c.index), c.inserted); // always straight
        EXPECT_TRUE (isValidShape (shape));

        // The other points are untouched and in their old order.
        EXPECT_TRUE (shape.removePoint (c.index));
        EXPECT_EQ (shape, before);
    }
}

TEST (EnvelopeShapeInsert, TwoPointShapeAndRepeatedInsertsAtOneX)
{
    EnvelopeShape shape;
    EXPECT_EQ (shape.insertPoint (0.0f, 0.2f), 1);
    // The point at 1 first gets index 2, then is pushed along to 5 by the three inserts at 0.5.
    EXPECT_EQ (shape.insertPoint (1.0f, 0.3f), 2);
    EXPECT_EQ (shape.insertPoint (0.5f, 0.4f), 2);
    EXPECT_EQ (shape.insertPoint (0.5f, 0.5f), 3); // after the earlier point at 0.5
    EXPECT_EQ (shape.insertPoint (0.5f, 0.6f), 4);

    const float ys[] = { 1.0f, 0.2f, 0.4f, 0.5f, 0.6f, 0.3f, 1.0f };
    ASSERT_EQ (shape.getNumPoints(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (shape.getPoint (i).y, ys[i]) << i;
    EXPECT_TRUE (isValidShape (shape));
}

// -------------------------------------------------------------- movePoint

TEST (EnvelopeShapeMove, EndsStayAtTheirEdgesAndInnerPointsStopAtNeighbours)
{
    struct Case { int index; float x, y; EnvelopePoint moved; };

    // Neighbours of point 1 are at 0 and 0.6; of point 2 at 0.3 and 1.
    const Case cases[] = {
        { 0, 0.7f, 0.2f, { 0.0f, 0.2f, 0.1f } },    // first point keeps x = 0
        { 3, 0.3f, -1.0f, { 1.0f, 0.0f, 0.4f } },   // last point keeps x = 1
        { 1, 0.9f, 0.5f, { 0.6f, 0.5f, -0.2f } },   // stops at the right-hand neighbour
        { 2, 0.1f, 0.5f, { 0.3f, 0.5f, 0.3f } },    // stops at the left-hand neighbour
        { 2, 0.3f, 0.5f, { 0.3f, 0.5f, 0.3f } },    // may reach a neighbour
        { 1, 0.45f, 2.0f, { 0.45f, 1.0f, -0.2f } }, // free move, y clamped
        { 1, kNaN, kNaN, { 0.0f, 0.0f, -0.2f } },     // NaN: left neighbour's x, y 0
        { 2, kInf, 0.25f, { 1.0f, 0.25f, 0.3f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "move " << c.index << " to (" << c.x << ", " << c.y << ")");
        EnvelopeShape shape = fourPointShape();
        const EnvelopeShape before = shape;

        // A move never reorders the list: x is held between the neighbours, so the index still
        // names the same point afterwards, and its curve is kept.
        shape.movePoint (c.index, c.x, c.y);
        EXPECT_EQ (shape.getPoint (c.index), c.moved);
        EXPECT_TRUE (isValidShape (shape));

        for (int i = 0; i < shape.getNumPoints(); ++i)
        {
            if (i != c.index)
            {
                EXPECT_EQ (shape.getPoint (i), before.getPoint (i)) << i;
            }
        }
    }
}

TEST (EnvelopeShapeMove, OutOfRangeIndexesChangeNothing)
{
    // 4 is the first index past the end. The extreme values matter because index - 1 or index + 1
    // would overflow if computed before the range check.
    for (int index : { -1, 4, 1000, std::numeric_limits<int>::min(), std::numeric_limits<int>::max() })
    {
        EnvelopeShape shape = fourPointShape();
        shape.movePoint (index, 0.5f, 0.5f);
        shape.setPointCurve (index, 0.5f);
        EXPECT_FALSE (shape.removePoint (index));
        EXPECT_EQ (shape, fourPointShape()) << index;
    }
}

// ------------------------------------------------------------ removePoint

TEST (EnvelopeShapeRemove, OnlyInnerPointsGo)
{
    // With two points both are ends, so neither can go; -1 and 2 lie just outside the list.
    EnvelopeShape twoPoints;
    for (int index : { -1, 0, 1, 2 })
        EXPECT_FALSE (twoPoints.removePoint (index)) << index;
    EXPECT_EQ (twoPoints, EnvelopeShape());

    EnvelopeShape shape = fourPointShape();
    EXPECT_FALSE (shape.removePoint (0));
    EXPECT_FALSE (shape.removePoint (3));
    // Removing 2 before 1 keeps index 1 on the same point. Once both are gone, index 1 is the last
    // point and is refused.
    EXPECT_TRUE (shape.removePoint (2));
    EXPECT_EQ (shape, EnvelopeShape (Points { { 0.0f, 0.2f, 0.1f }, { 0.3f, 0.8f, -0.2f }, { 1.0f, 0.9f, 0.4f } }));
    EXPECT_TRUE (shape.removePoint (1));
    EXPECT_FALSE (shape.removePoint (1));
    EXPECT_EQ (shape.getNumPoints(), 2);
}

// ---------------------------------------------------------- setPointCurve

TEST (EnvelopeShapeCurve, StoredCurveIsClamped)
{
    struct Case { float requested, stored; };
    // Infinities clamp to the nearer limit and NaN ends at -1. This differs from list repair,
    // where a non-finite curve becomes 0.
    const Case cases[] = { { 5.0f, 1.0f }, { 1.0f, 1.0f }, { 0.25f, 0.25f }, { 0.0f, 0.0f },
                           { -1.0f, -1.0f }, { -7.0f, -1.0f }, { kNaN, -1.0f }, { kInf, 1.0f },
                           { -kInf, -1.0f } };

    for (const auto& c : cases)
    {
        EnvelopeShape shape = fourPointShape();
        shape.setPointCurve (3, c.requested); // the last point's curve is kept too
        EXPECT_EQ (shape.getPoint (3).curve, c.stored) << c.requested;
        shape.setPointCurve (1, c.requested);
        EXPECT_EQ (shape.getPoint (1).curve, c.stored) << c.requested;
        EXPECT_EQ (shape.getPoint (1).x, 0.3f);
        EXPECT_EQ (shape.getPoint (1).y, 0.8f);
    }
}

// --------------------------------------------------------------- sanitise

TEST (EnvelopeShapeSanitise, RepairsAnyList)
{
    struct Case { const char* what; Points in, out; };

    // Non-finite fields are replaced before clamping, which is why infinite x gives 0 and not 1,
    // and a bad y gives 1. Sorting follows, then pinning: x values 0.7, 0.2, 0.7, 0.2, 0.9 sort
    // with equal ones in input order, after which only the first and last x change, to 0 and 1.
    const Case cases[] = {
        { "empty list", {}, { { 0.0f, 1.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } } },
        { "single point keeps its level", { { 0.3f, 0.4f, 0.5f } }, { { 0.0f, 0.4f, 0.0f }, { 1.0f, 0.4f, 0.0f } } },
        { "single point with bad level", { { kNaN, 7.0f, kNaN } }, { { 0.0f, 1.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } } },
        { "non-finite fields replaced", { { 0.0f, kNaN, kInf }, { kNaN, 0.5f, 0.2f }, { 1.0f, -kInf, -0.5f } },
          { { 0.0f, 1.0f, 0.0f }, { 0.0f, 0.5f, 0.2f }, { 1.0f, 1.0f, -0.5f } } },
        { "infinite x becomes 0, not 1", { { 0.0f, 0.1f, 0.0f }, { kInf, 0.2f, 0.0f }, { 1.0f, 0.3f, 0.0f } },
          { { 0.0f, 0.1f, 0.0f }, { 0.0f, 0.2f, 0.0f }, { 1.0f, 0.3f, 0.0f } } },
        { "ranges clamped", { { -0.5f, 2.0f, -3.0f }, { 0.5f, -1.0f, 3.0f }, { 3.0f, 0.5f, 0.0f } },
          { { 0.0f, 1.0f, -1.0f }, { 0.5f, 0.0f, 1.0f }, { 1.0f, 0.5f, 0.0f } } },
        { "stable sort, then ends pinned", { { 0.7f, 0.1f, 0.0f }, { 0.2f, 0.2f, 0.0f }, { 0.7f, 0.3f, 0.0f },
                                             { 0.2f, 0.4f, 0.0f }, { 0.9f, 0.5f, 0.0f } },
          { { 0.0f, 0.2f, 0.0f }, { 0.2f, 0.4f, 0.0f }, { 0.7f, 0.1f, 0.0f }, { 0.7f, 0.3f, 0.0f }, { 1.0f, 0.5f, 0.0f } } },
        { "all at one x", { { 0.5f, 0.1f, 0.0f }, { 0.5f, 0.2f, 0.0f } }, { { 0.0f, 0.1f, 0.0f }, { 1.0f, 0.2f, 0.0f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Points pts = c.in;
        // Repair works in place, so it needs a copy of the constant table row.
        sanitise (pts);
        EXPECT_EQ (pts, c.out);

        // Construction from a list repairs it the same way; a second repair changes nothing.
        const EnvelopeShape shape (c.in);
        EXPECT_EQ (shape.getPoints(), c.out);
        EXPECT_TRUE (isValidShape (shape));
        sanitise (pts);
        EXPECT_EQ (pts, c.out);
    }
}

TEST (EnvelopeShapeSanitise, RandomListsBecomeValidShapes)
{
    std::mt19937 rng (99);
    std::uniform_int_distribution<int> count (0, 12);
    // Values 4 to 7 reach the default branch, so about half the fields are ordinary numbers and
    // three in eight are non-finite.
    std::uniform_int_distribution<int> pick (0, 7);

    const auto field = [&]() {
        switch (pick (rng))
        {
            case 0: return kNaN;
            case 1: return kInf;
            case 2: return -kInf;
            case 3: return std::uniform_real_distribution<float> (-1e30f, 1e30f) (rng);
            // The range reaches past both the 0 to 1 and the -1 to 1 limits, mixing values that
            // must be kept with values that must be clamped.
            default: return std::uniform_real_distribution<float> (-1.5f, 1.5f) (rng);
        }
    };

    for (int round = 0; round < 2000; ++round)
    {
        Points pts (static_cast<size_t> (count (rng)));
        // Braced initialisers are evaluated left to right, so x, y and curve take their random
        // draws in a fixed order.
        for (auto& p : pts)
            p = { field(), field(), field() };

        const EnvelopeShape shape (pts);
        ASSERT_TRUE (isValidShape (shape)) << "round " << round;
        // Repair adds points only to reach two and never merges or drops any: 0 or 1 points give
        // 2, while 12 stay 12 even if many coincide.
        ASSERT_EQ (shape.getNumPoints(), std::max<int> (2, static_cast<int> (pts.size())));
    }
}

#include "EnvelopeShape.h"
#include "ResampleTable.h"
#include "SegmentLaw.h"
#include "ShapeCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace
{
using Points = std::vector<EnvelopePoint>;

constexpr SegmentKind allKinds[] = { SegmentKind::curve,  SegmentKind::hold,     SegmentKind::sCurve, SegmentKind::stairs,
                                     SegmentKind::pulse,  SegmentKind::triangle, SegmentKind::sine };
constexpr float tensions[] = { -1.0f, -0.5f, 0.0f, 0.3f, 1.0f };

// The segment under test runs from (0.25, 0.2) to (0.75, 0.9), between two
// other segments, so t = (x - 0.25) / 0.5.
constexpr float segmentStart = 0.25f, segmentEnd = 0.75f, lowLevel = 0.2f, highLevel = 0.9f;

EnvelopeShape shapeWith (SegmentKind kind, float tension)
{
    return EnvelopeShape (Points { { 0.0f, 0.5f, 0.4f }, { segmentStart, lowLevel, tension, kind },
                                   { segmentEnd, highLevel, 0.0f }, { 1.0f, 0.1f, 0.0f } });
}

// The count and the fractions written out from their definitions, in double
// precision.
int countOf (double c) { return (int) std::clamp (std::lround (8.0 * std::pow (2.0, 2.0 * c)), 2L, 32L); }

double bend (double t, double c)
{
    const double k = 9.0 * c;
    return std::abs (k) < 0.001 ? t : std::expm1 (k * t) / std::expm1 (k);
}

double expectedFraction (SegmentKind kind, double t, double c)
{
    const double n = countOf (c);
    const double cell = t * n - std::floor (t * n);

    switch (kind)
    {
        case SegmentKind::curve: return bend (t, c);
        case SegmentKind::hold: return 0.0;
        case SegmentKind::sCurve: return t < 0.5 ? 0.5 * bend (2.0 * t, c) : 1.0 - 0.5 * bend (2.0 - 2.0 * t, c);
        case SegmentKind::stairs: return std::floor (t * n) / (n - 1.0);
        case SegmentKind::pulse: return cell < 0.5 ? 0.0 : 1.0;
        case SegmentKind::triangle: return 1.0 - std::abs (1.0 - 2.0 * cell);
        case SegmentKind::sine: return 0.5 - 0.5 * std::cos (2.0 * M_PI * n * t);
    }
    return -1.0;
}

double expectedLevel (SegmentKind kind, double t, double c)
{
    return lowLevel + (highLevel - lowLevel) * expectedFraction (kind, t, c);
}

// Single precision against the double-precision formulas: the bend's e^9 and
// the cosine cost a few float steps.
constexpr double tolerance = 2e-6;
} // namespace

TEST (SegmentLaw, CountIsTheNearestPowerOfTheTension)
{
    const std::pair<float, int> cases[] = { { -1.0f, 2 },  { -0.5f, 4 },  { 0.0f, 8 },  { 0.3f, 12 }, { 0.5f, 16 },
                                            { 1.0f, 32 },  { -0.25f, 6 }, { 0.25f, 11 }, { 0.75f, 23 },
                                            { -7.0f, 2 },  { 7.0f, 32 },  { std::numeric_limits<float>::quiet_NaN(), 2 } };

    for (const auto& [tension, count] : cases)
        EXPECT_EQ (segmentCount (tension), count) << tension;
}

TEST (SegmentLaw, EveryKindAndTensionFollowsItsFormulaInTheTableAndInEvaluate)
{
    const auto table = std::make_unique<ShapeTable>();

    for (const auto kind : allKinds)
    {
        for (const auto c : tensions)
        {
            SCOPED_TRACE (testing::Message() << "kind " << segmentKindNumber (kind) << ", tension " << c);
            const auto shape = shapeWith (kind, c);
            resampleTable (*table, shape);

            // Every entry over the segment: x = j / 4096 puts t on multiples
            // of 1 / 2048, so the cells' edges (t N whole or half) fall on
            // entries and are hit exactly.
            for (int j = 1024; j < 3072; ++j)
            {
                const double t = (j - 1024) / 2048.0;
                ASSERT_NEAR (table->get (j), expectedLevel (kind, t, c), tolerance) << "entry " << j;
                ASSERT_EQ (table->get (j), shape.evaluate ((float) j * 0.000244140625f)) << "entry " << j;
            }

            // Positions between the entries.
            for (const float x : { 0.2500001f, 0.3f, 0.4f, 0.4999f, 0.5001f, 0.6f, 0.7f, 0.7499f })
            {
                const float t = (x - segmentStart) / (segmentEnd - segmentStart);
                EXPECT_NEAR (shape.evaluate (x), expectedLevel (kind, t, c), tolerance) << "x " << x;
            }

            // The segment ends at the next point's level.
            EXPECT_EQ (table->get (3072), highLevel);
        }
    }
}

TEST (SegmentLaw, CurveSegmentsAreTheBendBitForBit)
{
    std::mt19937 random (34);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    for (int round = 0; round < 2000; ++round)
    {
        const float c = unit (random) * 2.0f - 1.0f, t = unit (random);
        const EnvelopePoint a { 0.0f, unit (random), c }, b { 1.0f, unit (random), 0.0f };
        ASSERT_EQ (segmentLevel (a, b, t), a.y + (b.y - a.y) * applyCurve (t, c));
    }
}

TEST (SegmentLaw, LevelsStayBetweenTheEndsAndZeroWidthIsAStep)
{
    // Right up to the segment's end, where t N can round up to N.
    std::vector<float> xs;
    for (float x = segmentEnd; xs.size() < 64; x = std::nextafter (x, 0.0f))
        xs.push_back (x);
    for (int i = 0; i <= 1000; ++i)
        xs.push_back (segmentStart + (segmentEnd - segmentStart) * (float) i / 1000.0f);

    for (const auto kind : allKinds)
    {
        for (const auto c : { -1.0f, -0.37f, 0.0f, 0.61f, 1.0f })
        {
            const auto shape = shapeWith (kind, c);

            for (const auto x : xs)
            {
                const auto v = shape.evaluate (x);
                ASSERT_TRUE (v >= lowLevel - 1e-7f && v <= highLevel + 1e-7f) << segmentKindNumber (kind) << " " << c << " " << x << " " << v;
            }

            // Two points at one x: the level there is the later point's.
            const EnvelopeShape step (Points { { 0.0f, 0.0f, c, kind }, { 0.5f, 0.3f, c, kind },
                                               { 0.5f, 0.8f, c, kind }, { 1.0f, 1.0f, 0.0f } });
            EXPECT_EQ (step.evaluate (0.5f), 0.8f);
            EXPECT_EQ (segmentLevel ({ 0.5f, 0.3f, c, kind }, { 0.5f, 0.8f, 0.0f }, 0.5f), 0.8f);
        }
    }
}

TEST (SegmentLaw, KindsWithoutANumberAreRepairedToCurve)
{
    EnvelopeShape shape (Points { { 0.0f, 0.0f, 0.0f, static_cast<SegmentKind> (7) },
                                  { 1.0f, 1.0f, 0.0f, static_cast<SegmentKind> (-1) } });
    EXPECT_EQ (shape.getPoint (0).kind, SegmentKind::curve);
    EXPECT_EQ (shape.getPoint (1).kind, SegmentKind::curve);

    shape.setPointKind (0, SegmentKind::sine);
    shape.setPointKind (1, static_cast<SegmentKind> (99));
    shape.setPointKind (2, SegmentKind::hold); // out of range: ignored
    shape.setPointKind (-1, SegmentKind::hold);
    EXPECT_EQ (shape.getPoint (0).kind, SegmentKind::sine);
    EXPECT_EQ (shape.getPoint (1).kind, SegmentKind::curve);
    EXPECT_NEAR (shape.evaluate (1.0f / 16.0f), 1.0f, 1e-6f); // half of the first of eight cycles: the top
    EXPECT_NEAR (shape.evaluate (0.125f), 0.0f, 1e-6f);
}

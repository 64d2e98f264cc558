#include "ShapePresets.h"
#include "ShapeTestSupport.h"
#include "ShapeText.h"
#include "ShapeTransforms.h"

#include "ResampleTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
using Points = std::vector<EnvelopePoint>;
using Table = std::vector<float>;

constexpr int lastEntry = ShapeTable::lastIndex; // 4096: the table's entry at x = 1
constexpr int columnEntries = lastEntry / 16;     // 256: one grid column

// The shape's table exactly as the processor samples it.
Table tableOf (const EnvelopeShape& shape)
{
    const auto table = std::make_unique<ShapeTable>();
    resampleTable (*table, shape);

    Table entries ((size_t) ShapeTable::size);
    for (int i = 0; i < ShapeTable::size; ++i)
        entries[(size_t) i] = table->get (i);
    return entries;
}

// Table entries at the x of a vertical step: the level there is the one
// after the step, so reversing time cannot keep it.
std::vector<bool> stepEntries (const EnvelopeShape& shape)
{
    std::vector<bool> steps ((size_t) ShapeTable::size, false);

    for (int i = 0; i + 1 < shape.getNumPoints(); ++i)
    {
        const auto x = shape.getPoint (i).x;
        const auto entry = x * (float) lastEntry;

        if (shape.getPoint (i + 1).x == x && entry == std::floor (entry))
            steps[(size_t) entry] = true;
    }
    return steps;
}

// The twelve presets and shapes off the text grid, with bends both ways, a
// step and ends at different levels.
std::vector<EnvelopeShape> shapesUnderTest()
{
    std::vector<EnvelopeShape> shapes;
    for (int preset = 0; preset < numShapePresets; ++preset)
        shapes.push_back (makePresetShape (preset));

    shapes.push_back (EnvelopeShape (Points { { 0.0f, 0.2f, 0.7f }, { 0.3141593f, 0.9f, -0.2718282f },
                                              { 0.55f, 0.1f, 0.0f }, { 0.55f, 0.6f, -1.0f }, { 1.0f, 0.35f, 0.5f } }));
    shapes.push_back (EnvelopeShape (Points { { 0.0f, 1.0f / 3.0f, 0.123456789f }, { 0.9375f, 0.8f, 0.0f },
                                              { 0.97f, 0.0f, 0.9f }, { 1.0f, 2.0f / 3.0f, 0.0f } }));
    return shapes;
}

// Largest difference between entries `actual[i]` and `expected[source(i)]`,
// skipping the entries marked.
float largestDifference (const Table& actual, const Table& expected, const std::function<int (int)>& source,
                         const std::vector<bool>& skip = {})
{
    float largest = 0.0f;

    for (int i = 0; i <= lastEntry; ++i)
        if (skip.empty() || ! skip[(size_t) i])
            largest = std::max (largest, std::abs (actual[(size_t) i] - expected[(size_t) source (i)]));

    return largest;
}

int same (int i) { return i; }
int rotatedRight (int i) { return (i - columnEntries + lastEntry) % lastEntry; }
int rotatedLeft (int i) { return (i + columnEntries) % lastEntry; }
int reversed (int i) { return lastEntry - i; }

// One application of a tool against the table transform it promises. The
// presets lie on the text grid, so only the float nearest to each moved
// position counts (measured: below 9.6e-7); a shape off the grid is first put
// on it, a move of up to 5e-7 times the steepest segment's slope (measured:
// 4.7e-6 for the shapes here).
constexpr float presetTolerance = 1e-6f;
constexpr float offGridTolerance = 1e-5f;
} // namespace

TEST (ShapeTransforms, AppliedTwiceGiveBackTheShape)
{
    const auto shapes = shapesUnderTest();

    for (size_t k = 0; k < shapes.size(); ++k)
    {
        SCOPED_TRACE ("shape " + std::to_string (k) + ": " + toText (shapes[k]));
        const auto& shape = shapes[k];

        // The tools place points on the text grid, so the shape comes back as
        // it is saved; the presets lie on that grid already.
        EnvelopeShape saved;
        ASSERT_TRUE (fromText (saved, toText (shape)));
        if (k < (size_t) numShapePresets)
        {
            EXPECT_EQ (saved, shape);
        }

        const auto original = tableOf (saved);

        // Inverting and mirroring twice give back the text itself.
        EXPECT_EQ (toText (invertShape (invertShape (shape))), toText (shape));
        EXPECT_EQ (toText (mirrorShape (mirrorShape (shape))), toText (shape));

        // Inverting leaves positions alone, so off the grid it matches the shape itself.
        EXPECT_LE (largestDifference (tableOf (invertShape (invertShape (shape))), tableOf (shape), same), 1e-6f);
        EXPECT_LE (largestDifference (tableOf (mirrorShape (mirrorShape (shape))), original, same), 1e-6f);
        EXPECT_LE (largestDifference (tableOf (shiftShapeRight (shiftShapeLeft (shape))), original, same), 1e-6f);
        EXPECT_LE (largestDifference (tableOf (shiftShapeLeft (shiftShapeRight (shape))), original, same), 1e-6f);
    }
}

TEST (ShapeTransforms, OneApplicationIsTheTableTransform)
{
    const auto shapes = shapesUnderTest();

    for (size_t k = 0; k < shapes.size(); ++k)
    {
        SCOPED_TRACE ("shape " + std::to_string (k) + ": " + toText (shapes[k]));
        const auto& shape = shapes[k];
        const auto original = tableOf (shape);
        const auto oneStepTolerance = k < (size_t) numShapePresets ? presetTolerance : offGridTolerance;

        Table flipped (original.size());
        std::transform (original.begin(), original.end(), flipped.begin(), [] (float v) { return 1.0f - v; });

        const auto inverted = invertShape (shape);
        const auto mirrored = mirrorShape (shape);
        const auto left = shiftShapeLeft (shape);
        const auto right = shiftShapeRight (shape);

        for (const auto* result : { &inverted, &mirrored, &left, &right })
            EXPECT_TRUE (isValidShape (*result)) << toText (*result);

        EXPECT_LE (largestDifference (tableOf (inverted), flipped, same), 1e-6f);
        EXPECT_LE (largestDifference (tableOf (mirrored), original, reversed, stepEntries (mirrored)), oneStepTolerance);
        EXPECT_LE (largestDifference (tableOf (left), original, rotatedLeft), oneStepTolerance);
        EXPECT_LE (largestDifference (tableOf (right), original, rotatedRight), oneStepTolerance);

        // Inverting keeps the points where they are and their curves as they are.
        ASSERT_EQ (inverted.getNumPoints(), shape.getNumPoints());
        for (int i = 0; i < shape.getNumPoints(); ++i)
        {
            EXPECT_EQ (inverted.getPoint (i).x, shape.getPoint (i).x);
            EXPECT_EQ (inverted.getPoint (i).curve, shape.getPoint (i).curve);
        }
    }
}

TEST (ShapeTransforms, KnownResults)
{
    struct Case
    {
        const char* what;
        EnvelopeShape (*tool) (const EnvelopeShape&);
        const char* input;
        const char* expected;
    };

    const Case cases[] = {
        { "invert keeps the bend", invertShape,
          "0,0,-450000;600000,1000000,0;1000000,1000000,0", "0,1000000,-450000;600000,0,0;1000000,0,0" },
        { "mirror reverses order and negates the bend", mirrorShape,
          "0,0,-450000;600000,1000000,0;1000000,1000000,0", "0,1000000,0;400000,1000000,450000;1000000,0,0" },
        { "mirror keeps a step's direction in time", mirrorShape,
          "0,1000000,0;250000,1000000,0;250000,0,0;1000000,0,0", "0,0,0;750000,0,0;750000,1000000,0;1000000,1000000,0" },
        // A ramp shifted right: the cut at 15/16 adds a point at both ends, the
        // old ends meet at 1/16 as a step.
        { "shift right splits at the cut", shiftShapeRight,
          "0,0,0;1000000,1000000,0", "0,937500,0;62500,1000000,0;62500,0,0;1000000,937500,0" },
        { "shift left splits at the cut", shiftShapeLeft,
          "0,0,0;1000000,1000000,0", "0,62500,0;937500,1000000,0;937500,0,0;1000000,62500,0" },
        // Ends at the same level join into one point.
        { "shift right joins equal ends", shiftShapeRight,
          "0,1000000,0;500000,0,0;1000000,1000000,0", "0,875000,0;62500,1000000,0;562500,0,0;1000000,875000,0" },
        // A cut on a step: the level after it starts the shape, the level before it ends it.
        { "shift right on a step", shiftShapeRight,
          "0,1000000,0;937500,1000000,0;937500,0,0;1000000,0,0", "0,0,0;62500,0,0;62500,1000000,0;1000000,1000000,0" },
        // A cut on a single point: it starts and ends the shape.
        { "shift left on a point", shiftShapeLeft,
          "0,0,0;62500,1000000,0;1000000,0,0", "0,1000000,0;937500,0,0;1000000,1000000,0" },
        // A bent segment split at the cut: each piece keeps its share of the bend.
        { "shift left splits a bend", shiftShapeLeft,
          "0,0,500000;1000000,1000000,0", "0,3649,468750;937500,1000000,0;937500,0,31250;1000000,3649,0" },
        // The flat line: its ends join into one point, which is where the cut
        // was made; the new ends are added.
        { "a flat line stays flat", shiftShapeLeft,
          "0,1000000,0;1000000,1000000,0", "0,1000000,0;937500,1000000,0;1000000,1000000,0" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EnvelopeShape input;
        ASSERT_TRUE (fromText (input, c.input));
        EXPECT_EQ (toText (c.tool (input)), c.expected);
    }
}

TEST (ShapeTransforms, RepeatedShiftsDoNotPileUpPoints)
{
    // Sixteen shifts bring the shape round the whole cycle; every cut lands
    // on one of at most sixteen columns, so at most one point per column is added.
    for (int preset = 0; preset < numShapePresets; ++preset)
    {
        SCOPED_TRACE (preset);
        const auto original = makePresetShape (preset);
        auto shape = original;

        for (int step = 0; step < 16; ++step)
            shape = shiftShapeRight (shape);

        EXPECT_LE (shape.getNumPoints(), original.getNumPoints() + 16);
        EXPECT_LE (largestDifference (tableOf (shape), tableOf (original), same), 1e-5f);
    }
}

TEST (ShapeTransforms, RandomShapesStayValidAndComeBack)
{
    // Shapes with steps, points on the grid columns (where shifts cut),
    // several points at the ends and bends of every strength.
    std::mt19937 random (15);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    for (int round = 0; round < 300; ++round)
    {
        Points points;
        const int count = 2 + (int) (random() % 12);

        for (int i = 0; i < count; ++i)
        {
            float x = unit (random);
            if (random() % 3 == 0)
                x = (float) (random() % 17) / 16.0f;
            points.push_back ({ x, unit (random), unit (random) * 2.0f - 1.0f });
            if (random() % 5 == 0)
                points.push_back ({ x, unit (random), 0.0f }); // a step
        }

        const EnvelopeShape shape (points);
        SCOPED_TRACE (toText (shape));

        EnvelopeShape saved;
        ASSERT_TRUE (fromText (saved, toText (shape)));
        const auto original = tableOf (saved);

        for (auto* tool : { invertShape, mirrorShape, shiftShapeLeft, shiftShapeRight })
            ASSERT_TRUE (isValidShape (tool (shape)));

        EXPECT_EQ (toText (invertShape (invertShape (shape))), toText (shape));
        EXPECT_EQ (toText (mirrorShape (mirrorShape (shape))), toText (shape));

        // A step at x = 1 itself (two points there) cannot survive a round
        // trip: after one the cycle ends on the level the last segment
        // arrives at, so the table's last entry is left out then. Points very
        // close together make steep segments, where a float step of a moved
        // point shows more (measured: up to 2.2e-6).
        std::vector<bool> skip ((size_t) ShapeTable::size, false);
        skip[(size_t) lastEntry] = saved.getPoint (saved.getNumPoints() - 2).x == 1.0f;

        EXPECT_LE (largestDifference (tableOf (shiftShapeRight (shiftShapeLeft (saved))), original, same, skip), 1e-5f);
        EXPECT_LE (largestDifference (tableOf (shiftShapeLeft (shiftShapeRight (saved))), original, same, skip), 1e-5f);
    }
}

TEST (ShapeTransforms, KindsTravelWithTheirSegments)
{
    // Every kind once, the segments of the kinds that reverse into themselves
    // on dyadic positions, and a curve segment wherever a shift cuts (at
    // 1/16 and 15/16).
    const EnvelopeShape shape (Points { { 0.0f, 0.3f, 0.4f }, { 0.125f, 0.8f, 0.5f, SegmentKind::sCurve },
                                        { 0.25f, 0.1f, 0.0f, SegmentKind::stairs }, { 0.5f, 0.9f, -0.5f, SegmentKind::pulse },
                                        { 0.625f, 0.2f, 0.3f, SegmentKind::hold }, { 0.6875f, 0.7f, 1.0f, SegmentKind::triangle },
                                        { 0.75f, 0.4f, -1.0f, SegmentKind::sine }, { 0.875f, 0.6f, -0.6f },
                                        { 1.0f, 0.5f, 0.2f, SegmentKind::stairs } });
    SCOPED_TRACE (toText (shape));
    const auto original = tableOf (shape);

    // Invert keeps every kind and tension: the table turns upside down.
    const auto inverted = invertShape (shape);
    for (int i = 0; i < shape.getNumPoints(); ++i)
    {
        EXPECT_EQ (inverted.getPoint (i).kind, shape.getPoint (i).kind);
        EXPECT_EQ (inverted.getPoint (i).curve, shape.getPoint (i).curve);
    }
    const auto invertedTable = tableOf (inverted);
    for (int i = 0; i <= lastEntry; ++i)
        ASSERT_NEAR (invertedTable[(size_t) i], 1.0f - original[(size_t) i], 1e-6f) << i;

    // Mirror: the kind moves to the reversed segment's start; only a curve's bend is negated.
    const auto mirrored = mirrorShape (shape);
    const auto n = shape.getNumPoints();
    for (int j = 0; j + 1 < n; ++j)
    {
        const auto& segment = shape.getPoint (n - 2 - j);
        EXPECT_EQ (mirrored.getPoint (j).kind, segment.kind) << j;
        EXPECT_EQ (mirrored.getPoint (j).curve, segment.kind == SegmentKind::curve ? -segment.curve : segment.curve) << j;
    }
    EXPECT_EQ (mirrored.getPoint (n - 1).kind, SegmentKind::stairs);

    // The curve, S-curve, stairs and pulse segments play backwards (away from
    // the edges of steps and pulses, where the level after the jump is taken
    // in either direction).
    std::mt19937 random (6);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    for (int round = 0; round < 4000; ++round)
    {
        const float x = unit (random) * 0.625f;
        if (std::abs (x * 64.0f - std::round (x * 64.0f)) < 1e-3f)
            continue;
        ASSERT_NEAR (mirrored.evaluate (1.0f - x), shape.evaluate (x), 2e-6f) << x;
    }

    // Twice gives the text back, kinds and all.
    EXPECT_EQ (toText (mirrorShape (mirrored)), toText (shape));
    EXPECT_EQ (toText (invertShape (inverted)), toText (shape));

    // Shifts cut inside the curve segments only: the kinds' segments move whole.
    const auto right = tableOf (shiftShapeRight (shape));
    const auto left = tableOf (shiftShapeLeft (shape));
    EXPECT_LE (largestDifference (right, original, rotatedRight), 1e-5f);
    EXPECT_LE (largestDifference (left, original, rotatedLeft), 1e-5f);
}

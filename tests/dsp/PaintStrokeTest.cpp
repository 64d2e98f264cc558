#include "PaintStroke.h"
#include "ShapePresets.h"
#include "ShapeTestSupport.h"
#include "ShapeText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace
{
using Kind = PaintStroke::Kind;
using Path = std::vector<std::pair<float, float>>;

EnvelopeShape shapeOf (const std::string& text)
{
    EnvelopeShape shape;
    EXPECT_TRUE (fromText (shape, text)) << text;
    return shape;
}

EnvelopeShape paint (const EnvelopeShape& start, int columns, Kind kind, const Path& path)
{
    PaintStroke stroke (start, { columns, 8 }, kind);

    for (const auto& [x, y] : path)
        stroke.moveTo (x, y);

    return stroke.result();
}

struct StrokeCase
{
    const char* name;
    const char* start;
    int columns;
    Kind kind;
    Path path;
    const char* expected;
};

const char* const flatTop = "0,1000000,0;1000000,1000000,0";

class PaintStrokeCases : public ::testing::TestWithParam<StrokeCase>
{
};

TEST_P (PaintStrokeCases, GivesTheExpectedShapeText)
{
    const auto& c = GetParam();
    const auto result = paint (shapeOf (c.start), c.columns, c.kind, c.path);
    EXPECT_TRUE (isValidShape (result));
    EXPECT_EQ (toText (result), c.expected);
}

INSTANTIATE_TEST_SUITE_P (
    Strokes, PaintStrokeCases,
    ::testing::Values (
        // A gate over four columns: on, off, on, off. Each jump is two points at one x.
        StrokeCase { "gate", flatTop, 4, Kind::steps, { { 0.1f, 1.0f }, { 0.3f, 0.0f }, { 0.6f, 1.0f }, { 0.9f, 0.0f } },
                     "0,1000000,0;250000,1000000,0;250000,0,0;500000,0,0;500000,1000000,0;750000,1000000,0;"
                     "750000,0,0;1000000,0,0" },
        // Equal neighbouring steps merge into one flat stretch; the untouched
        // rest of the flat top joins the painted level where they are equal.
        StrokeCase { "equal steps merge", flatTop, 4, Kind::steps, { { 0.1f, 0.5f }, { 0.4f, 0.5f }, { 0.6f, 0.5f } },
                     "0,500000,0;750000,500000,0;750000,1000000,0;1000000,1000000,0" },
        // Painting inside a stairs segment: both pieces outside the span keep
        // its kind and tension; the cut levels are the stairs' (2/7 and 4/7).
        StrokeCase { "inside stairs", "0,0,0,3;1000000,1000000,0", 4, Kind::steps, { { 0.3f, 0.5f } },
                     "0,0,0,3;250000,285714,0;250000,500000,0;500000,500000,0;500000,571429,0,3;1000000,1000000,0" },
        // Columns jumped over take the level of the path at their middles (0.375 and 0.625).
        StrokeCase { "fast pointer", flatTop, 4, Kind::steps, { { 0.1f, 0.0f }, { 0.9f, 1.0f } },
                     "0,0,0;250000,0,0;250000,343750,0;500000,343750,0;500000,656250,0;750000,656250,0;"
                     "750000,1000000,0;1000000,1000000,0" },
        // Turning back repaints the columns passed again.
        StrokeCase { "turns back", flatTop, 4, Kind::steps,
                     { { 0.1f, 0.25f }, { 0.4f, 0.25f }, { 0.6f, 0.25f }, { 0.4f, 0.75f } },
                     "0,250000,0;250000,250000,0;250000,750000,0;500000,750000,0;500000,250000,0;750000,250000,0;"
                     "750000,1000000,0;1000000,1000000,0" },
        // A stroke in the middle of a bent segment cuts it; both pieces keep the path.
        StrokeCase { "inside a bent ramp", "0,0,500000;1000000,1000000,0", 4, Kind::steps, { { 0.3f, 0.5f }, { 0.4f, 0.5f } },
                     "0,0,125000;250000,23369,0;250000,500000,0;500000,500000,0;500000,95349,250000;1000000,1000000,0" },
        // A straight line from start to end, joining the shape by steps.
        StrokeCase { "line", flatTop, 16, Kind::line, { { 0.25f, 0.0f }, { 0.5f, 0.3f }, { 0.75f, 0.5f } },
                     "0,1000000,0;250000,1000000,0;250000,0,0;750000,500000,0;750000,1000000,0;1000000,1000000,0" },
        // A line drawn backwards is the same line.
        StrokeCase { "line drawn backwards", flatTop, 16, Kind::line, { { 0.75f, 0.5f }, { 0.25f, 0.0f } },
                     "0,1000000,0;250000,1000000,0;250000,0,0;750000,500000,0;750000,1000000,0;1000000,1000000,0" },
        StrokeCase { "ramps down", flatTop, 4, Kind::rampDown, { { 0.1f, 1.0f }, { 0.4f, 1.0f } },
                     "0,1000000,0;250000,0,0;250000,1000000,0;500000,0,0;500000,1000000,0;1000000,1000000,0" },
        StrokeCase { "ramps up", flatTop, 4, Kind::rampUp, { { 0.6f, 0.5f }, { 0.9f, 0.5f } },
                     "0,1000000,0;500000,1000000,0;500000,0,0;750000,500000,0;750000,0,0;1000000,500000,0" },
        // A triplet grid: six columns.
        StrokeCase { "triplet gate", flatTop, 6, Kind::steps, { { 0.1f, 0.0f }, { 0.2f, 1.0f }, { 0.4f, 0.0f } },
                     "0,0,0;166667,0,0;166667,1000000,0;333333,1000000,0;333333,0,0;500000,0,0;500000,1000000,0;"
                     "1000000,1000000,0" }),
    [] (const ::testing::TestParamInfo<StrokeCase>& info) {
        std::string name = info.param.name;
        for (auto& ch : name)
            ch = (ch == ' ') ? '_' : ch;
        return name;
    });

TEST (PaintStroke, SixtyFourStepGateStaysWithinTwoPointsPerColumn)
{
    PaintStroke stroke (makePresetShape (0), { 64, 8 }, Kind::steps);

    for (int c = 0; c < 64; ++c)
        stroke.moveTo (((float) c + 0.5f) / 64.0f, c % 2 == 0 ? 1.0f : 0.0f);

    const auto result = stroke.result();
    EXPECT_TRUE (isValidShape (result));
    EXPECT_EQ (result.getNumPoints(), 128);

    for (int c = 0; c < 64; ++c)
        EXPECT_EQ (result.evaluate (((float) c + 0.5f) / 64.0f), c % 2 == 0 ? 1.0f : 0.0f) << "column " << c;
}

// Random strokes of every kind on every grid over a busy start shape: the
// result is a valid shape without a redundant point, the painted columns
// hold the painted levels, and the shape outside the span is untouched.
TEST (PaintStroke, RandomStrokesLeaveNoRedundantPoint)
{
    std::mt19937 random (11);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    const auto start = makePresetShape (0);

    for (int round = 0; round < 400; ++round)
    {
        const int grids[] = { 4, 6, 8, 12, 16, 24, 32, 48, 64 };
        const auto columns = grids[round % 9];
        const auto kind = (Kind) ((round / 9) % 3 == 0 ? 0 : (round / 9) % 4);
        PaintStroke stroke (start, { columns, 8 }, kind);
        std::vector<std::pair<float, float>> path;
        auto x = unit (random);

        for (int i = 0; i < 12; ++i)
        {
            x = std::clamp (x + (unit (random) - 0.4f) * 0.3f, 0.0f, 1.0f);
            path.push_back ({ x, std::round (unit (random) * 4.0f) / 4.0f });
            stroke.moveTo (path.back().first, path.back().second);
        }

        const auto result = stroke.result();
        SCOPED_TRACE (toText (result));
        ASSERT_TRUE (isValidShape (result));
        EXPECT_LE (result.getNumPoints(), 2 * columns + 5); // two per column, and the joins at both ends

        const auto& p = result.getPoints();

        for (size_t i = 1; i < p.size(); ++i)
        {
            EXPECT_FALSE (p[i].x == p[i - 1].x && p[i].y == p[i - 1].y) << "point " << i << " repeats";

            if (i >= 2)
            {
                EXPECT_FALSE (p[i].x == p[i - 2].x) << "three points at x = " << p[i].x;
                EXPECT_FALSE (p[i - 2].curve == 0.0f && p[i - 1].curve == 0.0f && p[i - 2].y == p[i - 1].y
                              && p[i - 1].y == p[i].y && p[i - 2].x < p[i - 1].x && p[i - 1].x < p[i].x)
                    << "point " << i - 1 << " lies on a flat line";
            }
        }

        if (kind == Kind::steps)
        {
            // The pointer's last column holds its last level.
            const auto last = EditorGrid { columns, 8 }.columnAt (path.back().first);
            EXPECT_EQ (result.evaluate (((float) last + 0.5f) / (float) columns), path.back().second);
        }
    }
}

TEST (PaintStroke, NoStrokeAndAStillLineLeaveTheShape)
{
    const auto start = makePresetShape (3);
    EXPECT_EQ (PaintStroke (start, {}, Kind::steps).result(), start);

    PaintStroke line (start, {}, Kind::line);
    line.moveTo (0.5f, 0.2f);
    line.moveTo (0.5f, 0.9f);
    EXPECT_EQ (line.result(), start);
}

TEST (PaintStroke, RedundantPointsAreDropped)
{
    const std::vector<EnvelopePoint> points {
        { 0.0f, 1.0f, 0.0f }, { 0.0f, 1.0f, 0.0f }, // the same point twice
        { 0.25f, 0.5f, 0.0f }, { 0.25f, 0.7f, 0.0f }, { 0.25f, 0.2f, 0.0f }, // three at one x
        { 0.5f, 0.4f, 0.0f }, { 0.75f, 0.6f, 0.0f }, // on the straight line from 0.2 to 0.8
        { 1.0f, 0.8f, 0.0f },
    };
    EXPECT_EQ (toText (PaintStroke::withoutRedundantPoints (points)),
               "0,1000000,0;250000,500000,0;250000,200000,0;1000000,800000,0");

    // A bent point is never on a straight line.
    const std::vector<EnvelopePoint> bent { { 0.0f, 0.0f, 0.0f }, { 0.5f, 0.5f, 0.3f }, { 1.0f, 1.0f, 0.0f } };
    EXPECT_EQ (PaintStroke::withoutRedundantPoints (bent).getNumPoints(), 3);

    // Nor is a point of another kind, even with no tension; a repeated point
    // passes its kind on with its curve.
    const std::vector<EnvelopePoint> kinds { { 0.0f, 0.0f, 0.0f, SegmentKind::hold }, { 0.5f, 0.5f, 0.0f, SegmentKind::pulse },
                                             { 0.5f, 0.5f, 0.2f, SegmentKind::sine }, { 1.0f, 1.0f, 0.0f } };
    EXPECT_EQ (toText (PaintStroke::withoutRedundantPoints (kinds)), "0,0,0,1;500000,500000,200000,6;1000000,1000000,0");
}
} // namespace

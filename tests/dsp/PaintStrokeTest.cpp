#include "PaintStroke.h"
#include "ShapePresets.h"
#include "ShapeTestSupport.h"
#include "ShapeText.h"

#include <gtest/gtest.h>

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
}
} // namespace

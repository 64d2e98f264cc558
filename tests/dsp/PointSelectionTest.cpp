#include "PointSelection.h"
#include "ShapePresets.h"
#include "ShapeTestSupport.h"
#include "ShapeText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
using PointSelection::Indexes;

// (0, 1), (0.25, 0.5), (0.5, 0.25), (0.75, 0.75), (1, 0): four segments.
EnvelopeShape fixture()
{
    EnvelopeShape shape;
    EXPECT_TRUE (fromText (shape, "0,1000000,0;250000,500000,300000;500000,250000,0;750000,750000,0;1000000,0,0"));
    return shape;
}

// A selection of the fixture's points moved by (dx, dy): the points it leads to.
struct MoveCase
{
    const char* name;
    Indexes selection;
    float dx, dy;
    const char* expected;
};

// Each case moved with `move` gives a valid shape with the expected points.
template <typename Cases, typename Move>
void expectEachMove (const Cases& cases, Move move)
{
    for (const MoveCase& c : cases)
    {
        const auto result = move (fixture(), c.selection, c.dx, c.dy);
        EXPECT_TRUE (isValidShape (result)) << c.name;
        EXPECT_EQ (toText (result), c.expected) << c.name;
    }
}

TEST (PointSelection, SelectingByRectangleToggleAndAll)
{
    const auto shape = fixture();
    EXPECT_EQ (PointSelection::within (shape, 0.2f, 0.0f, 0.8f, 0.6f), (Indexes { 1, 2 }));
    EXPECT_EQ (PointSelection::within (shape, 0.8f, 0.8f, 0.2f, 0.0f), (Indexes { 1, 2, 3 })); // corners either way
    EXPECT_EQ (PointSelection::toggled ({ 1, 3 }, 2), (Indexes { 1, 2, 3 }));
    EXPECT_EQ (PointSelection::toggled ({ 1, 2, 3 }, 2), (Indexes { 1, 3 }));
    EXPECT_EQ (PointSelection::all (shape), (Indexes { 0, 1, 2, 3, 4 }));
    EXPECT_EQ (PointSelection::normalised ({ 7, 3, -1, 3, 0 }, shape), (Indexes { 0, 3 }));
}

TEST (PointSelection, MovesAsOneBlockWithinTheNeighbours)
{
    const MoveCase cases[] = {
        { "free move", { 1, 2 }, 0.1f, 0.1f,
          "0,1000000,0;350000,600000,300000;600000,350000,0;750000,750000,0;1000000,0,0" },
        { "held at the right neighbour", { 1, 2 }, 0.5f, 0.0f,
          "0,1000000,0;500000,500000,300000;750000,250000,0;750000,750000,0;1000000,0,0" },
        { "held at the left neighbour", { 2, 3 }, -0.5f, 0.0f,
          "0,1000000,0;250000,500000,300000;250000,250000,0;500000,750000,0;1000000,0,0" },
        // The block keeps its levels: the highest point stops at the top.
        { "held at the top", { 2, 3 }, 0.0f, 0.5f,
          "0,1000000,0;250000,500000,300000;500000,500000,0;750000,1000000,0;1000000,0,0" },
        { "held at the bottom", { 1, 2 }, 0.0f, -0.9f,
          "0,1000000,0;250000,250000,300000;500000,0,0;750000,750000,0;1000000,0,0" },
        // The ends stay at the edges and move in level only; the others move in time.
        { "everything", { 0, 1, 2, 3, 4 }, 0.1f, 0.0f,
          "0,1000000,0;350000,500000,300000;600000,250000,0;850000,750000,0;1000000,0,0" },
        { "everything too far", { 0, 1, 2, 3, 4 }, 0.9f, 0.0f,
          "0,1000000,0;500000,500000,300000;750000,250000,0;1000000,750000,0;1000000,0,0" },
        { "apart", { 1, 3 }, -0.1f, 0.0f,
          "0,1000000,0;150000,500000,300000;500000,250000,0;650000,750000,0;1000000,0,0" },
    };

    expectEachMove (cases, PointSelection::moved);
}

// A keyboard step: where the block would be held (a point already at 0 or 1,
// an inner point at a neighbour that stays), the points that can still move
// go on, each as far as it can.
TEST (PointSelection, AKeyStepMovesEachPointAsFarAsItCan)
{
    const MoveCase cases[] = {
        { "everything up: the top stays", { 0, 1, 2, 3, 4 }, 0.0f, 0.125f,
          "0,1000000,0;250000,625000,300000;500000,375000,0;750000,875000,0;1000000,125000,0" },
        { "everything down: the bottom stays", { 0, 1, 2, 3, 4 }, 0.0f, -0.125f,
          "0,875000,0;250000,375000,300000;500000,125000,0;750000,625000,0;1000000,0,0" },
        { "one reaches the top, the other goes on", { 2, 3 }, 0.0f, 0.5f,
          "0,1000000,0;250000,500000,300000;500000,750000,0;750000,1000000,0;1000000,0,0" },
        { "everything later", { 0, 1, 2, 3, 4 }, 0.0625f, 0.0f,
          "0,1000000,0;312500,500000,300000;562500,250000,0;812500,750000,0;1000000,0,0" },
        { "everything later, the last inner point held at the end", { 0, 1, 2, 3, 4 }, 0.3f, 0.0f,
          "0,1000000,0;550000,500000,300000;800000,250000,0;1000000,750000,0;1000000,0,0" },
        { "everything earlier, the first inner point held at the start", { 0, 1, 2, 3, 4 }, -0.3f, 0.0f,
          "0,1000000,0;0,500000,300000;200000,250000,0;450000,750000,0;1000000,0,0" },
        { "held by a point that stays, the one behind closes up", { 1, 2 }, 0.5f, 0.0f,
          "0,1000000,0;750000,500000,300000;750000,250000,0;750000,750000,0;1000000,0,0" },
        { "not a number", { 1, 2 }, std::nanf (""), std::nanf (""),
          "0,1000000,0;250000,500000,300000;500000,250000,0;750000,750000,0;1000000,0,0" },
    };

    expectEachMove (cases, PointSelection::nudged);

    // Steps repeated until nothing can move: every point at the top, and
    // every inner point closed up at the end.
    auto shape = fixture();
    for (int i = 0; i < 16; ++i)
        shape = PointSelection::nudged (shape, PointSelection::all (shape), 0.0625f, 0.125f);
    EXPECT_EQ (toText (shape), "0,1000000,0;1000000,1000000,300000;1000000,1000000,0;1000000,1000000,0;1000000,1000000,0");
}

TEST (PointSelection, ScalesLevelsAboutTheirMiddle)
{
    // Levels 0.5, 0.25, 0.75 about 0.5.
    EXPECT_EQ (toText (PointSelection::scaled (fixture(), { 1, 2, 3 }, 0.5f)),
               "0,1000000,0;250000,500000,300000;500000,375000,0;750000,625000,0;1000000,0,0");
    EXPECT_EQ (toText (PointSelection::scaled (fixture(), { 1, 2, 3 }, 3.0f)),
               "0,1000000,0;250000,500000,300000;500000,0,0;750000,1000000,0;1000000,0,0");
    EXPECT_EQ (PointSelection::scaled (fixture(), {}, 2.0f), fixture());
}

TEST (PointSelection, DeletesOnlyInnerPoints)
{
    EXPECT_EQ (toText (PointSelection::withoutSelected (fixture(), { 0, 2, 3, 4 })),
               "0,1000000,0;250000,500000,300000;1000000,0,0");
    EXPECT_EQ (PointSelection::withoutSelected (fixture(), PointSelection::all (fixture())).getNumPoints(), 2);
}
} // namespace

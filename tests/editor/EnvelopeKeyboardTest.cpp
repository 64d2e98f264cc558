// The envelope editor's key actions as edits of a shape, without a window:
// where Insert/Enter (and the screen reader's "Add point") put a new point.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "EnvelopeKeyboard.h"
#include "ShapeCurve.h"
#include "ShapePresets.h"
#include "ShapeText.h"

namespace
{
using Action = EnvelopeKeyboard::Action;

// The largest difference between two shapes' values on a fine grid and just
// left of and at every point of either (both sides of every step).
float largestDifference (const EnvelopeShape& a, const EnvelopeShape& b)
{
    float largest = 0.0f;
    const auto compare = [&] (float x) { largest = std::max (largest, std::abs (a.evaluate (x) - b.evaluate (x))); };

    for (int i = 0; i <= 16384; ++i)
        compare ((float) i / 16384.0f);

    for (const auto* shape : { &a, &b })
        for (const auto& p : shape->getPoints())
        {
            compare (p.x);
            compare (std::nextafter (p.x, -1.0f));
        }

    return largest;
}

TEST (EnvelopeKeyboardAdd, LeavesTheCurveOfEveryPresetUnchangedWhicheverPointIsSelected)
{
    for (int preset = 0; preset < 12; ++preset)
    {
        const auto shape = makePresetShape (preset);

        for (int selected = 0; selected < shape.getNumPoints(); ++selected)
        {
            SCOPED_TRACE ("preset " + std::to_string (preset) + ", point " + std::to_string (selected));
            const auto edit = EnvelopeKeyboard::apply (Action::add, shape, selected);

            ASSERT_EQ (edit.shape.getNumPoints(), shape.getNumPoints() + 1);
            EXPECT_LE (largestDifference (edit.shape, shape), 2e-6f);

            // The new point is the selected one, strictly inside a segment of some length.
            const auto i = edit.selected;
            ASSERT_GT (i, 0);
            ASSERT_LT (i, edit.shape.getNumPoints() - 1);
            EXPECT_GT (edit.shape.getPoint (i).x, edit.shape.getPoint (i - 1).x);
            EXPECT_LT (edit.shape.getPoint (i).x, edit.shape.getPoint (i + 1).x);
        }
    }
}

TEST (EnvelopeKeyboardAdd, GoesToTheMiddleOfTheNextSegmentWithLengthOrElseTheNearestBefore)
{
    struct Case
    {
        const char* shape;
        int selected;
        const char* after;
        int added;
    };

    const Case cases[] = {
        // The top of a vertical step: past the drop, in the middle of the bottom.
        { "0,1000000,0;250000,1000000,0;250000,0,0;1000000,0,0", 1,
          "0,1000000,0;250000,1000000,0;250000,0,0;625000,0,0;1000000,0,0", 3 },
        // The last point has nothing right of it: the segment before it.
        { "0,1000000,0;250000,1000000,0;250000,0,0;1000000,0,0", 3,
          "0,1000000,0;250000,1000000,0;250000,0,0;625000,0,0;1000000,0,0", 3 },
        // Two steps in a row (preset 8's middle): the first segment that has length.
        { "0,1000000,0;250000,1000000,0;250000,0,0;500000,0,0;500000,1000000,0;750000,1000000,0;750000,0,0;1000000,0,0", 3,
          "0,1000000,0;250000,1000000,0;250000,0,0;500000,0,0;500000,1000000,0;625000,1000000,0;750000,1000000,0;750000,0,0;1000000,0,0", 5 },
        // A step at the very end: only a segment before the selection has length.
        { "0,0,0;1000000,1000000,0;1000000,0,0", 1, "0,0,0;500000,500000,0;1000000,1000000,0;1000000,0,0", 1 },
        // A bent segment becomes two of half its bend, meeting on the curve.
        { "0,0,600000;1000000,1000000,0", 0, "0,0,300000;500000,62973,300000;1000000,1000000,0", 1 },
        { "0,1000000,-450000;400000,0,0;1000000,0,0", 0, "0,1000000,-225000;200000,116603,-225000;400000,0,0;1000000,0,0", 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.shape) + " at point " + std::to_string (c.selected));
        EnvelopeShape shape;
        ASSERT_TRUE (fromText (shape, c.shape));

        const auto edit = EnvelopeKeyboard::apply (Action::add, shape, c.selected);
        EXPECT_EQ (toText (edit.shape), c.after);
        EXPECT_EQ (edit.selected, c.added);
        EXPECT_LE (largestDifference (edit.shape, shape), 2e-6f);
    }

    // (e^2.7 - 1) / (e^5.4 - 1): the middle of a segment bent by 0.6, as in the table.
    EXPECT_NEAR (applyCurve (0.5f, 0.6f), 0.0629734f, 1e-6f);
}
} // namespace

/*
 * Pins the built-in shapes to a table of texts and samples two of them. The table is indexed by
 * preset number, so its order matters, and each entry is compared twice: as the text the preset
 * writes and as the shape read from that text. The sampling tests then check what the points lead
 * to: the jump of preset 6 and the bent rise of preset 0.
 */
#include "ShapeCurve.h"
#include "ShapePresets.h"
#include "ShapeTestSupport.h"
#include "ShapeText.h"

#include <gtest/gtest.h>

#include <climits>
#include <iterator>
#include <cmath>
#include <string>

namespace
{
// The presets in text form: every value is the float nearest to the decimal.
const char* const presetTexts[] = {
    "0,1000000,0;30000,0,0;120000,0,-450000;450000,1000000,0;1000000,1000000,0",
    "0,1000000,0;20000,0,0;60000,0,-400000;250000,1000000,0;1000000,1000000,0",
    "0,1000000,0;30000,0,0;100000,0,-300000;1000000,1000000,0",
    "0,0,-450000;600000,1000000,0;1000000,1000000,0",
    "0,0,0;1000000,1000000,0",
    "0,1000000,0;1000000,0,0",
    "0,1000000,0;500000,1000000,0;500000,0,0;1000000,0,0",
    "0,1000000,0;250000,1000000,0;250000,0,0;1000000,0,0",
    "0,1000000,0;250000,1000000,0;250000,0,0;500000,0,0;500000,1000000,0;750000,1000000,0;750000,0,0;1000000,0,0",
    "0,1000000,0;500000,0,0;1000000,1000000,0",
    "0,0,0;500000,1000000,0;1000000,0,0",
    "0,1000000,0;1000000,1000000,0",
};
} // namespace

TEST (ShapePresets, DefaultShapeIsAFlatLineAtTheTop)
{
    const EnvelopeShape shape = makeDefaultShape();
    ASSERT_EQ (shape.getNumPoints(), 2);
    EXPECT_EQ (shape.getPoint (0), (EnvelopePoint { 0.0f, 1.0f, 0.0f }));
    EXPECT_EQ (shape.getPoint (1), (EnvelopePoint { 1.0f, 1.0f, 0.0f }));
    // A default-constructed shape is already this line, so it has its two end points before
    // anything is read into it.
    EXPECT_EQ (shape, EnvelopeShape());
}

TEST (ShapePresets, EveryPresetHasItsPoints)
{
    // With fewer texts than presets the loop below would index past the table.
    static_assert (std::size (presetTexts) == numShapePresets);

    for (int preset = 0; preset < numShapePresets; ++preset)
    {
        SCOPED_TRACE (preset);
        const EnvelopeShape shape = makePresetShape (preset);
        EXPECT_TRUE (isValidShape (shape));
        EXPECT_EQ (toText (shape), presetTexts[preset]);

        // Exact floats, not merely the same text: reading the decimals gives the nearest floats.
        EnvelopeShape expected;
        ASSERT_TRUE (fromText (expected, presetTexts[preset]));
        EXPECT_EQ (shape, expected);
    }

    // Float literals check these two points without relying on fromText.
    EXPECT_EQ (makePresetShape (0).getPoint (1), (EnvelopePoint { 0.03f, 0.0f, 0.0f }));
    EXPECT_EQ (makePresetShape (0).getPoint (2), (EnvelopePoint { 0.12f, 0.0f, -0.45f }));
}

TEST (ShapePresets, OtherNumbersGiveTheDefaultShape)
{
    // 11 is a real preset whose points equal the default's; the other numbers lie outside the
    // table.
    for (int preset : { 11, 12, -1, 1000, INT_MIN, INT_MAX })
        EXPECT_EQ (makePresetShape (preset), makeDefaultShape()) << preset;
}

TEST (ShapePresets, StepPresetSwitchesAtTheMiddle)
{
    const EnvelopeShape shape = makePresetShape (6);
    EXPECT_EQ (shape.evaluate (0.0f), 1.0f);
    EXPECT_EQ (shape.evaluate (0.4999f), 1.0f);
    // Two points share x = 0.5, at levels 1 and 0; the later one decides the level there.
    EXPECT_EQ (shape.evaluate (0.5f), 0.0f);
    EXPECT_EQ (shape.evaluate (0.5001f), 0.0f);
    EXPECT_EQ (shape.evaluate (1.0f), 0.0f);
}

TEST (ShapePresets, BentRiseOfPresetZero)
{
    const EnvelopeShape shape = makePresetShape (0);
    EXPECT_FLOAT_EQ (shape.evaluate (0.015f), 0.5f); // straight drop
    EXPECT_EQ (shape.evaluate (0.08f), 0.0f);        // hold at the bottom

    // Middle of the rise from 0.12 to 0.45 with curve -0.45 (k = -4.05).
    const double expected = (std::exp (-2.025) - 1.0) / (std::exp (-4.05) - 1.0);
    // 0.285 is halfway along the rise, so t = 0.5 and k t = -2.025, which gives a level of about
    // 0.883.
    EXPECT_NEAR (shape.evaluate (0.285f), expected, 1e-5);
    EXPECT_GT (shape.evaluate (0.285f), 0.5f); // a negative curve rises steeply first
    EXPECT_EQ (shape.evaluate (0.7f), 1.0f);
}

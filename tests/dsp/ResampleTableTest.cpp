#include "ResampleTable.h"
#include "ShapePresets.h"

#include <gtest/gtest.h>

TEST (ResampleTable, EntriesFollowTheShapeAtMultiplesOfTwoToTheMinusTwelve)
{
    ShapeTable table (-5.0f);

    // Ramps give exact oracles: entry j of the rising ramp is j / 4096.
    resampleTable (table, makePresetShape (4));
    for (int j = 0; j < ShapeTable::size; ++j)
        ASSERT_EQ (table.get (j), static_cast<float> (j) / 4096.0f) << j;

    resampleTable (table, makePresetShape (5));
    for (int j = 0; j < ShapeTable::size; ++j)
        ASSERT_EQ (table.get (j), 1.0f - static_cast<float> (j) / 4096.0f) << j;

    // Every entry is rewritten, including the last; entry 2048 (x = 0.5) is after the step.
    resampleTable (table, makePresetShape (6));
    for (int j = 0; j < ShapeTable::size; ++j)
        ASSERT_EQ (table.get (j), j < 2048 ? 1.0f : 0.0f) << j;

    const EnvelopeShape bent = makePresetShape (0);
    resampleTable (table, bent);
    for (int j = 0; j < ShapeTable::size; ++j)
        ASSERT_EQ (table.get (j), bent.evaluate (static_cast<float> (j) * 0.000244140625f)) << j;
    EXPECT_EQ (table.get (0), 1.0f);
    EXPECT_EQ (table.get (ShapeTable::lastIndex), 1.0f);
}

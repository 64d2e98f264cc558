// The note value of one grid column at a Length, as the Grid menu names it.
#include <gtest/gtest.h>

#include <cmath>

#include "CycleLength.h"
#include "GridNoteValue.h"

namespace
{
struct Case
{
    double beats; // quarter notes per cycle
    int columns;
    const char* named;
};

TEST (GridNoteValue, NamesTheNoteOneColumnLasts)
{
    const Case cases[] = {
        { 1.0, 16, "1/64 notes" },                 // Length 1/4, the default grid
        { 4.0, 16, "1/16 notes" },                 // 1 bar
        { 0.125, 4, "1/128 notes" },               // 1/32
        { 16.0, 4, "whole notes" },                // 4 bars in four
        { 16.0, 2, "2 bars" },
        { 1.5, 16, "dotted 1/64 notes" },          // 1/4 dotted
        { 6.0, 4, "dotted 1/4 notes" },            // 1 bar dotted
        { 1.0, 24, "1/64 triplets" },              // the triplet grid at 1/4
        { 2.0 / 3.0, 16, "1/64 triplets" },        // 1/4 triplet
        { 1.5, 24, "1/64 notes" },                 // dotted Length, triplet grid
        { 2.0 / 3.0, 6, "1/36 notes" },            // 1/4 triplet in six
        { 1.0, 5, "1/20 notes" },                  // none of the named kinds
        { 1.5, 64, "dotted 1/256 notes" },
        { 1.0, 12, "1/32 triplets" },
        { 1.5, 5, "3/40 notes" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (gridNoteValue (c.beats, c.columns), c.named) << c.beats << " beats in " << c.columns;
}

TEST (GridNoteValue, EveryLengthAndGridHasAName)
{
    for (const auto division : CycleLength::divisionBeats)
        for (const auto factor : CycleLength::modifierFactors)
            for (const int columns : { 4, 6, 8, 12, 16, 24, 32, 48, 64 })
                EXPECT_FALSE (gridNoteValue (division * factor, columns).empty()) << division << " x " << factor;
}

TEST (GridNoteValue, NothingForCyclesOrColumnsThatAreNone)
{
    EXPECT_EQ (gridNoteValue (1.0, 0), "");
    EXPECT_EQ (gridNoteValue (1.0, -4), "");
    EXPECT_EQ (gridNoteValue (0.0, 16), "");
    EXPECT_EQ (gridNoteValue (-1.0, 16), "");
    EXPECT_EQ (gridNoteValue (std::nan (""), 16), "");
    EXPECT_EQ (gridNoteValue (1.0e300, 16), "");
    EXPECT_EQ (gridNoteValue (0.3, 16), "");
}
} // namespace

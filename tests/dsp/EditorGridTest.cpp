/*
 * Pins down the editor's grid arithmetic: snapping a 0..1 position to the nearest line, finding
 * the column under it, choosing which lines are drawn strong, and stepping between the offered
 * sizes. Grids are small values, and the stepping calls return a new grid, so each expectation can
 * chain from a fresh or default one. The text form is tested as the way back in, where input that
 * names no offered size has to be refused.
 */
#include "EditorGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
TEST (EditorGrid, DefaultSnapsAsTheEditorAlwaysDid)
{
    const EditorGrid grid;
    EXPECT_EQ (grid.columns, 16);
    EXPECT_EQ (grid.rows, 8);
    EXPECT_EQ (grid.snapX (0.52f), 0.5f);
    EXPECT_EQ (grid.snapY (0.33f), 0.375f);

    // The step is no multiple of a grid line, so the positions fall at varying distances from the
    // lines. The comparison is exact, without tolerance.
    for (float v = 0.0f; v <= 1.0f; v += 0.0137f)
    {
        EXPECT_EQ (grid.snapX (v), std::round (v * 16.0f) / 16.0f);
        EXPECT_EQ (grid.snapY (v), std::round (v * 8.0f) / 8.0f);
    }
}

TEST (EditorGrid, SnapsAndColumnsFollowTheChoice)
{
    const EditorGrid triplet { 12, 24 };
    EXPECT_FLOAT_EQ (triplet.snapX (0.3f), 4.0f / 12.0f);
    EXPECT_FLOAT_EQ (triplet.snapY (0.3f), 7.0f / 24.0f);
    EXPECT_EQ (triplet.columnAt (0.0f), 0);
    EXPECT_EQ (triplet.columnAt (0.5f), 6);
    // The right edge would compute as column 12, one past the end, so it belongs to the last
    // column; positions left of the grid go to column 0.
    EXPECT_EQ (triplet.columnAt (1.0f), 11);
    EXPECT_EQ (triplet.columnAt (-0.2f), 0);
}

TEST (EditorGrid, StrongLinesFallOnTheBeats)
{
    struct Case
    {
        int columns;
        double beats;
        std::string strong; // one character per line: 'X' strong, '.' weak
    };

    // 32 columns over 3 beats would put a beat every 10.67 lines, so the quarters at 0, 8, 16, 24
    // and 32 are strong instead. 24 columns over 3 beats divide evenly, giving a strong line every
    // 8.
    const Case cases[] = {
        { 16, 1.0, "X...X...X...X...X" }, // a one-beat cycle in quarters, as always drawn
        { 16, 4.0, "X...X...X...X...X" },
        { 16, 8.0, "X...X...X...X...X" }, // the default grid: quarters at any length
        { 16, 3.0, "X...X...X...X...X" },
        { 32, 8.0, "X...X...X...X...X...X...X...X...X" },
        { 32, 3.0, "X.......X.......X.......X.......X" }, // beats off the lines: quarters
        { 24, 3.0, "X.......X.......X.......X" },
        { 12, 3.0, "X...X...X...X" },
        { 6, 4.0 * 2.0 / 3.0, "X..X..X" }, // not a whole number of beats: quarters, the half on this grid
        { 8, 0.5, "X.X.X.X.X" },
        { 4, 16.0, "XXXXX" },
    };

    for (const auto& c : cases)
    {
        const EditorGrid grid { c.columns, 8 };
        std::string drawn;

        // Both borders are lines, so there is one more line than there are columns.
        for (int line = 0; line <= c.columns; ++line)
            drawn += grid.isStrongColumnLine (line, c.beats) ? 'X' : '.';

        EXPECT_EQ (drawn, c.strong) << c.columns << " columns, " << c.beats << " beats";
    }
}

TEST (EditorGrid, RowBandsKeepTheQuartersAtEightRows)
{
    const int rows[] = { 4, 8, 12, 16, 24 };
    const int bands[] = { 4, 4, 6, 8, 12 };

    // The expected bands are half the rows, but no fewer than 4.
    for (size_t i = 0; i < std::size (rows); ++i)
        EXPECT_EQ ((EditorGrid { 16, rows[i] }.drawnRowBands()), bands[i]);
}

TEST (EditorGrid, KeysStepThroughTheChoices)
{
    EditorGrid grid;
    EXPECT_EQ (grid.withFinerColumns().columns, 32);
    EXPECT_EQ (grid.withCoarserColumns().columns, 8);
    EXPECT_EQ (grid.withTripletSwitched().columns, 24);
    EXPECT_EQ (grid.withTripletSwitched().withTripletSwitched().columns, 16);
    // At the ends a step returns the same grid. 48 stays put as well: finer steps keep to the
    // triplet sizes, and 48 is the largest of them.
    EXPECT_EQ ((EditorGrid { 64, 8 }.withFinerColumns().columns), 64);
    EXPECT_EQ ((EditorGrid { 64, 8 }.withTripletSwitched().columns), 48);
    EXPECT_EQ ((EditorGrid { 48, 8 }.withFinerColumns().columns), 48);
    EXPECT_EQ ((EditorGrid { 6, 8 }.withCoarserColumns().columns), 6);
    EXPECT_EQ ((EditorGrid { 4, 8 }.withCoarserColumns().columns), 4);
    EXPECT_EQ (grid.withMoreRows().rows, 12);
    EXPECT_EQ (grid.withFewerRows().rows, 4);
    EXPECT_EQ ((EditorGrid { 16, 24 }.withMoreRows().rows), 24);

    // Whatever the start, a step must land on an offered size, or the result could not be read
    // back from its text form.
    for (const auto columns : { 4, 6, 8, 12, 16, 24, 32, 48, 64 })
    {
        const EditorGrid g { columns, 8 };
        EXPECT_TRUE (EditorGrid::isColumnChoice (g.withFinerColumns().columns));
        EXPECT_TRUE (EditorGrid::isColumnChoice (g.withCoarserColumns().columns));
        EXPECT_TRUE (EditorGrid::isColumnChoice (g.withTripletSwitched().columns));
    }
}

TEST (EditorGrid, TextFormReadsOnlyOfferedChoices)
{
    EXPECT_EQ (EditorGrid().toText(), "16x8");
    EXPECT_EQ (EditorGrid().describe(), "1/16 by 8");
    EXPECT_EQ ((EditorGrid { 24, 12 }.describe()), "1/24 by 12");
    EXPECT_EQ (EditorGrid::fromText ("48x24"), (EditorGrid { 48, 24 }));

    // 15x8 and 16x9 are well formed but not offered; the eleven-digit number does not fit a 32-bit
    // int and must be refused rather than wrapped into range.
    for (const auto* bad : { "", "16", "x8", "16x", "15x8", "16x9", "-16x8", "16x8x", " 16x8", "016x08", "99999999999x8" })
    {
        const auto read = EditorGrid::fromText (bad);
        // Leading zeros name an offered choice all the same; everything else is refused.
        if (std::string (bad) == "016x08")
            EXPECT_EQ (read, EditorGrid()) << bad;
        else
            EXPECT_FALSE (read.has_value()) << bad;
    }
}
} // namespace

#pragma once

#include <optional>
#include <string>

// The grid of the envelope editor: how many columns a cycle is cut into and
// how many rows the level range is cut into. Shift-snapping, the paint tool
// and the drawn grid all follow it. The default, 16 columns by 8 rows, is
// the editor's original grid.
//
// Columns: 4, 8, 16, 32, 64 and the triplet grids 6, 12, 24, 48 (three in the
// time of two: 24 is the triplet grid of 16). Rows: 4, 8, 12, 16, 24.
struct EditorGrid
{
    int columns = 16;
    int rows = 8;

    static constexpr int defaultColumns = 16;
    static constexpr int defaultRows = 8;
    static constexpr int straightColumns[] = { 4, 8, 16, 32, 64 };
    static constexpr int tripletColumns[] = { 6, 12, 24, 48 };
    static constexpr int rowChoices[] = { 4, 8, 12, 16, 24 };

    static bool isColumnChoice (int columns) noexcept;
    static bool isRowChoice (int rows) noexcept;
    static bool isTriplet (int columns) noexcept;

    // The nearest column line and the nearest row line: round(x * columns)
    // / columns in single precision, halves away from zero.
    float snapX (float x) const noexcept;
    float snapY (float y) const noexcept;

    // The column holding x (0 to columns - 1; x = 1 is in the last column).
    int columnAt (float x) const noexcept;
    float columnLine (int line) const noexcept { return (float) line / (float) columns; }

    // Whether vertical line `line` (0 to columns) is drawn in full strength:
    // where it falls on a beat of a cycle `beatsPerCycle` beats long. The
    // default 16 columns, a cycle that is not a whole number of at least two
    // beats, and beats that do not all fall on lines are marked in quarters
    // of the cycle, as the editor has always marked them.
    bool isStrongColumnLine (int line, double beatsPerCycle) const noexcept;

    // Horizontal lines are drawn every other row, except at 4 rows, where
    // every row has its line: 8 rows show the quarters of the level range.
    int drawnRowBands() const noexcept { return rows >= 8 ? rows / 2 : rows; }

    // The next finer or coarser column count of the same kind (straight or
    // triplet), staying put at either end of the list.
    EditorGrid withFinerColumns() const noexcept;
    EditorGrid withCoarserColumns() const noexcept;
    // The straight grid switched to its triplet grid (16 -> 24) and back
    // (24 -> 16); 64 has no triplet grid here and goes to 48.
    EditorGrid withTripletSwitched() const noexcept;
    EditorGrid withMoreRows() const noexcept;
    EditorGrid withFewerRows() const noexcept;

    // Saved form "16x8"; reading accepts only offered choices.
    std::string toText() const;
    static std::optional<EditorGrid> fromText (const std::string& text);

    // As a musician reads it: "1/16 by 8".
    std::string describe() const;

    friend bool operator== (const EditorGrid& a, const EditorGrid& b) noexcept
    {
        return a.columns == b.columns && a.rows == b.rows;
    }
    friend bool operator!= (const EditorGrid& a, const EditorGrid& b) noexcept { return ! (a == b); }
};

/*
 * Keeps the editor grid on the offered column and row counts and does its geometry: snapping,
 * column lookup and the choice of strong lines. The stepping methods change a copy and return it,
 * so the grid they are called on stays as it was. Finer and coarser steps look the current count
 * up in its list, and fromText checks against the same lists, so a parsed grid can always be
 * stepped.
 */
#include "EditorGrid.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
template <typename List>
bool contains (const List& list, int value) noexcept
{
    return std::find (std::begin (list), std::end (list), value) != std::end (list);
}

// Moves by position in the list, not by value, and clamps at both ends: 64 stepped by 1 stays 64.
// A value missing from the list comes back unchanged.
template <typename List>
int stepWithin (const List& list, int value, int step) noexcept
{
    const auto count = (int) std::size (list);

    for (int i = 0; i < count; ++i)
        if (list[i] == value)
            return list[std::clamp (i + step, 0, count - 1)];

    return value;
}
} // namespace

bool EditorGrid::isColumnChoice (int count) noexcept
{
    return contains (straightColumns, count) || contains (tripletColumns, count);
}

bool EditorGrid::isRowChoice (int count) noexcept
{
    return contains (rowChoices, count);
}

bool EditorGrid::isTriplet (int count) noexcept
{
    return contains (tripletColumns, count);
}

float EditorGrid::snapX (float x) const noexcept
{
    return std::round (x * (float) columns) / (float) columns;
}

float EditorGrid::snapY (float y) const noexcept
{
    return std::round (y * (float) rows) / (float) rows;
}

int EditorGrid::columnAt (float x) const noexcept
{
    // Written as a negation so that NaN lands in column 0 too, instead of reaching the cast to
    // int.
    if (! (x > 0.0f))
        return 0;

    return std::min (columns - 1, (int) std::floor (x * (float) columns));
}

bool EditorGrid::isStrongColumnLine (int line, double beatsPerCycle) const noexcept
{
    // The default grid is marked in quarters of the cycle whatever its
    // length, as it has always been drawn.
    const auto wholeBeats = std::round (beatsPerCycle);
    const auto beats = (long) wholeBeats;
    // The test for two beats comes before the remainders, because a cycle of 0.125 beats rounds to
    // 0 and would divide by zero.
    const auto onBeats = columns != EditorGrid{}.columns && wholeBeats >= 2.0
                      && std::abs (beatsPerCycle - wholeBeats) < 1.0e-9
                      && (columns % beats == 0 || beats % columns == 0);
    const auto marks = onBeats ? beats : 4L;

    // Line `line` lies on mark m when line / columns = m / marks.
    return ((long) line * marks) % (long) columns == 0;
}

EditorGrid EditorGrid::withFinerColumns() const noexcept
{
    auto grid = *this;
    grid.columns = isTriplet (columns) ? stepWithin (tripletColumns, columns, 1) : stepWithin (straightColumns, columns, 1);
    return grid;
}

EditorGrid EditorGrid::withCoarserColumns() const noexcept
{
    auto grid = *this;
    grid.columns = isTriplet (columns) ? stepWithin (tripletColumns, columns, -1) : stepWithin (straightColumns, columns, -1);
    return grid;
}

EditorGrid EditorGrid::withTripletSwitched() const noexcept
{
    auto grid = *this;

    if (isTriplet (columns))
        grid.columns = columns * 2 / 3;
    else
        grid.columns = std::min (columns * 3 / 2, tripletColumns[std::size (tripletColumns) - 1]);

    return grid;
}

EditorGrid EditorGrid::withMoreRows() const noexcept
{
    auto grid = *this;
    grid.rows = stepWithin (rowChoices, rows, 1);
    return grid;
}

EditorGrid EditorGrid::withFewerRows() const noexcept
{
    auto grid = *this;
    grid.rows = stepWithin (rowChoices, rows, -1);
    return grid;
}

std::string EditorGrid::toText() const
{
    return std::to_string (columns) + "x" + std::to_string (rows);
}

std::optional<EditorGrid> EditorGrid::fromText (const std::string& text)
{
    const auto cross = text.find ('x');

    // The length limit leaves at most six digits on either side, so std::stoi below cannot
    // overflow and throw.
    if (cross == std::string::npos || cross == 0 || cross + 1 >= text.size() || text.size() > 8)
        return std::nullopt;

    const auto isDigits = [] (const std::string& s) {
        return ! s.empty() && std::all_of (s.begin(), s.end(), [] (char c) { return c >= '0' && c <= '9'; });
    };
    const auto left = text.substr (0, cross);
    const auto right = text.substr (cross + 1);

    if (! isDigits (left) || ! isDigits (right))
        return std::nullopt;

    EditorGrid grid { std::stoi (left), std::stoi (right) };

    if (! isColumnChoice (grid.columns) || ! isRowChoice (grid.rows))
        return std::nullopt;

    return grid;
}

std::string EditorGrid::describe() const
{
    return "1/" + std::to_string (columns) + " by " + std::to_string (rows);
}

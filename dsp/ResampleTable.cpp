/*
 * Samples the shape at 4097 evenly spaced positions; each j * step is exact, and the last is 1.
 */
#include "ResampleTable.h"

void resampleTable (ShapeTable& table, const EnvelopeShape& shape) noexcept
{
    static_assert (ShapeTable::size == 4097, "the step below is 1 / (size - 1)");
    constexpr float step = 0.000244140625f; // 2^-12

    for (int j = 0; j < ShapeTable::size; ++j)
        table.set (j, shape.evaluate (static_cast<float> (j) * step));
}

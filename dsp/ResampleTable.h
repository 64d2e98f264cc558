#pragma once

#include "EnvelopeShape.h"

#include <cstddef> // ShapeTable.h uses size_t without declaring it

#include "ShapeTable.h"

// Fills all entries of `table` from `shape`: entry j is shape.evaluate at
// x = float (j) * 2^-12, so entry 0 is the start of the cycle and the last
// entry its end. Each entry is written as one indivisible float.
void resampleTable (ShapeTable& table, const EnvelopeShape& shape) noexcept;

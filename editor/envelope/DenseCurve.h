#pragma once

#include <vector>

#include "EnvelopeShape.h"

// How a shape with more points than its drawing has pixel columns (a state or
// a paste may hold any number) is drawn: per column, the lowest and the
// highest level the curve passes through inside it, its entry and exit
// included. Steps and spikes narrower than a pixel so still show at full
// height, and the drawing costs the same whatever the number of points. One
// pass over the points.
struct DenseCurveColumn
{
    float low = 0.0f;
    float high = 0.0f;
};

// The shape's x from 0 to 1 divided into `columns` equal parts (at least one).
std::vector<DenseCurveColumn> measureDenseCurve (const EnvelopeShape& shape, int columns);

#pragma once

#include <juce_graphics/juce_graphics.h>

#include "EnvelopeShape.h"

// The drawn curve of a shape that has more points than its drawing has pixel
// columns (a state or a paste may hold any number): one column at a time,
// from the level where the curve enters the column through the lowest and
// the highest level inside it, in the order the curve reaches them, to the
// level where it leaves. So steps and spikes narrower than a pixel still
// show at full height, the path has at most four vertices per column
// whatever the number of points, and it is built in one pass over the points.
//
// `area` is the plot area (shape y = 1 at its top); the columns divide its
// width into `columns` equal parts.
juce::Path makeDenseCurvePath (const EnvelopeShape& shape, juce::Rectangle<float> area, int columns);

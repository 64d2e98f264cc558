#pragma once

#include "EnvelopeShape.h"

// Whole-shape tools. Each returns a new shape that keeps the shape invariants;
// the argument is left alone.
//
// Positions and levels are moved on the grid of the shape's text form
// (millionths, rounded as the text form rounds them), so a tool and its
// opposite give back exactly the text the shape is saved as: inverting twice
// or mirroring twice restores the text form, whatever the shape.

// Every level y becomes 1 - y; the curves and kinds are kept, which turns
// each segment upside down as it is: the result's value at any x is 1 minus
// the original's.
EnvelopeShape invertShape (const EnvelopeShape& shape);

// The shape reversed in time: x becomes 1 - x and the points' order is
// reversed; each segment keeps its kind, which moves to the reversed
// segment's start point. A curve segment's bend is negated and an S-curve,
// stairs and pulse keep their tension, so these trace the same path
// backwards: the value at any x is the original's at 1 - x, except exactly
// at a vertical step, where the level after the step is taken in either
// direction. Hold, triangle and sine segments keep their tension too; they
// start from the reversed segment's left level, so they run between the same
// two levels but begin at the other one.
EnvelopeShape mirrorShape (const EnvelopeShape& shape);

// One grid column, as a fraction of the cycle.
inline constexpr float shapeShiftStep = 1.0f / 16.0f;

// The shape moved one grid column (1/16 of the cycle) earlier or later, with
// wrap-around: the value at x is the original's at x + 1/16 (left) or
// x - 1/16 (right), read cyclically. Where the cut falls inside a segment, the
// segment is split at the cut and the two pieces keep its path (a bent
// segment's piece is the same curve law with the bend scaled by the piece's
// share of the width; the pieces of a segment of another kind keep its kind
// and tension), so a point is added at the wrap; where the cut falls
// on points, the first of them (where the segment before the cut arrives)
// ends the new shape and the others start it. The old ends meet in the middle
// of the new shape: as a vertical step where their levels differ, as one
// point where they are equal.
EnvelopeShape shiftShapeLeft (const EnvelopeShape& shape);
EnvelopeShape shiftShapeRight (const EnvelopeShape& shape);

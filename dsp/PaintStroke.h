#pragma once

#include <vector>

#include "EditorGrid.h"
#include "EnvelopeShape.h"

// A paint stroke of the envelope editor: the pointer's path across the plot
// turned into ordinary points over the shape the stroke started on.
//
// Steps and ramps paint grid columns: every column the pointer passes
// takes the pointer's level there (passing back over a column repaints it);
// columns jumped over between two pointer positions take the level between
// them. A step column is flat; a ramp column falls from the level to 0
// (ramp down) or rises from 0 to the level (ramp up). A line goes straight
// from where the stroke started to where the pointer is.
//
// The painted span replaces the shape there; outside it the shape stays as
// it was (a segment cut at the span's edge keeps its path). The result has no
// redundant point: a jump is two points at one x, neighbouring equal steps
// merge into one flat stretch, and a point on a straight line between its
// neighbours is dropped, so a 64-column stroke makes at most 130 points.
// Plain value code: no allocation beyond the shapes themselves.
class PaintStroke
{
public:
    enum class Kind : int
    {
        steps = 0,
        line,
        rampDown,
        rampUp
    };

    PaintStroke (const EnvelopeShape& startShape, EditorGrid gridToUse, Kind kindToUse);

    // The pointer at shape position (x, y), both 0..1. The first call starts
    // the stroke.
    void moveTo (float x, float y);

    // The start shape with everything painted so far.
    EnvelopeShape result() const;

    Kind getKind() const noexcept { return kind; }
    const EnvelopeShape& getStartShape() const noexcept { return start; }

    // The shape with the span a..b (0 <= a < b <= 1) replaced by `span`, a
    // list of points whose x run from a to b, and no redundant point left.
    static EnvelopeShape replaceSpan (const EnvelopeShape& shape, float a, float b,
                                      const std::vector<EnvelopePoint>& span);

    // The shape without redundant points: a point equal to the one before
    // it, the middle one of three at one x, and a straight point on the
    // straight line between its neighbours. The ends are kept.
    static EnvelopeShape withoutRedundantPoints (const std::vector<EnvelopePoint>& points);

private:
    void paintColumn (int column, float level);

    EnvelopeShape start;
    EditorGrid grid;
    Kind kind;
    std::vector<float> levels; // per column; negative where not painted
    bool started = false;
    float startX = 0.0f, startY = 0.0f, lastX = 0.0f, lastY = 0.0f;
};

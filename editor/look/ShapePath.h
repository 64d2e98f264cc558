#pragma once

#include <functional>

#include <juce_graphics/juce_graphics.h>

#include "EnvelopeShape.h"

// The line of a shape as it sounds, for any drawing of it: a curve segment
// in pieces of about 3 px (8 to 96 of them), every other kind evaluated
// twice per pixel with its jumps (hold, stairs, pulses) drawn vertical, and
// a step straight up or down at each point. `place` maps shape coordinates
// (x, y in 0..1) to the drawing's; `width` is the drawing's width of the
// whole cycle and `density` the device pixels per unit of it (the screen's
// scale factor), so the kinds are evaluated at the resolution shown.
namespace ShapePath
{
using Place = std::function<juce::Point<float> (float x, float y)>;

juce::Path create (const EnvelopeShape& shape, const Place& place, float width, float density = 1.0f);

// Whether some segment of the shape is of another kind than curve.
bool hasOtherKinds (const EnvelopeShape& shape) noexcept;
} // namespace ShapePath

#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "EnvelopeShape.h"
#include "PointSelection.h"

// The "Segment" menu of the envelope editor: the seven kinds of segment, each
// with a small picture of its form, the kind of the segment it was opened on
// ticked (and its picture framed, as a menu shows no tick beside a picture).
// An item's id is its kind's number + 1.
namespace SegmentMenu
{
// The names the menu and screen readers use: "Curve", "Hold", "S-curve",
// "Stairs", "Pulse", "Triangle", "Sine".
juce::String kindName (SegmentKind kind);

// A picture of the kind rising from the bottom left to the top right, drawn
// in `colour`, for a menu item.
std::unique_ptr<juce::Drawable> createPicture (SegmentKind kind, juce::Colour colour);

// The same in a rounded frame: the kind the segment has now.
std::unique_ptr<juce::Drawable> createFramedPicture (SegmentKind kind, juce::Colour colour);

juce::PopupMenu create (SegmentKind current, juce::Colour pictureColour);

// The kind an item id stands for, if any.
std::optional<SegmentKind> kindForItem (int itemId) noexcept;

// The segments (by their left-hand points) a kind chosen on `segment` goes to:
// every selected segment (both of its points selected) when `segment` is one
// of them, else `segment` alone.
std::vector<int> segmentsFor (int segment, const PointSelection::Indexes& selection);

// `shape` with every one of `segments` given `kind` (their tensions kept).
EnvelopeShape withKind (const EnvelopeShape& shape, const std::vector<int>& segments, SegmentKind kind);

// How a screen reader reads a segment: "segment 3 of 5: stairs, 8 steps",
// "segment 1 of 4: curve, bend 0.45", "segment 2 of 2: hold".
juce::String describeSegment (const EnvelopeShape& shape, int segment);
} // namespace SegmentMenu

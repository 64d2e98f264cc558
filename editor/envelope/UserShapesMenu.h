#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "EnvelopeShape.h"

class PresetBrowser;

// The user shapes' part of the envelope editor's context menu: "Save
// shape..." (the shown lane's shape, under a name) and "Load shape", a
// sub-menu of the saved shapes, each with a picture of its curve, which
// loads into the shown lane; with saved shapes, "Rename shape" and "Delete
// shape" list them the same way. The items run their own actions.
namespace UserShapesMenu
{
inline constexpr int firstItemId = 5000; // clear of the other items' numbers

void addTo (juce::PopupMenu& menu, PresetBrowser& browser, int lane);

// The small picture of a curve shown beside a shape's name.
std::unique_ptr<juce::Drawable> makePicture (const EnvelopeShape& shape);
} // namespace UserShapesMenu

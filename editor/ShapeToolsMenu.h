#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ShapeCommands.h"

// The context menu of the envelope editor: Undo, Redo, Copy, Paste, Invert,
// Mirror, Shift left, Shift right and Reset, each greyed out where it can do
// nothing now. An item's id is its command's number.
namespace ShapeToolsMenu
{
juce::PopupMenu create (ShapeCommands& commands);

// Shows the menu at the mouse, drawn inside `window` (a plug-in's window
// stays the one place it draws), and runs the chosen command.
void show (ShapeCommands& commands, juce::Component& window);
} // namespace ShapeToolsMenu

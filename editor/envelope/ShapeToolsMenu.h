#pragma once

#include <functional>
#include <optional>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ShapeCommands.h"

// The context menu of the envelope editor: Undo, Redo, Copy, Paste, Invert,
// Mirror, Shift left, Shift right and Reset, each greyed out where it can do
// nothing now, and optionally a switch of the view. An item's id is its
// command's number.
namespace ShapeToolsMenu
{
// A switch of the view, shown after the commands with a tick while on;
// choosing it calls `flip`.
struct ViewSwitch
{
    juce::String text;
    bool on = false;
    std::function<void()> flip;
};

inline constexpr int viewSwitchId = 100; // clear of the commands' numbers

// Adds items of another part of the window at the end, after a separator.
// They run themselves (their own actions) and are numbered from
// ownItemsFirstId up.
using MoreItems = std::function<void (juce::PopupMenu& menu)>;
inline constexpr int ownItemsFirstId = 1000;

// A key as the menus write it: "Ctrl+Z", "Ctrl+Shift+Z" ("Cmd+Z" on macOS).
juce::String shortcutText (const juce::KeyPress& key);

juce::PopupMenu create (ShapeCommands& commands, const ViewSwitch* viewSwitch = nullptr, const MoreItems& more = nullptr);

// Shows the menu at the mouse, drawn inside `window` (a plug-in's window
// stays the one place it draws), and runs the chosen command or flips the switch.
void show (ShapeCommands& commands, juce::Component& window, std::optional<ViewSwitch> viewSwitch = std::nullopt,
           const MoreItems& more = nullptr);
} // namespace ShapeToolsMenu

#pragma once

#include <initializer_list>

#include <juce_graphics/juce_graphics.h>

// Makes X protocol errors non-fatal for the whole process, as every X
// application that hosts windows does (the framework installs the same
// handler only in stand-alone applications). Without it, Xlib's default
// handler ends the process on the first error, such as a window property
// that names an atom the server does not know when no window manager runs.
void ignoreXErrors();

// Reads back what the X server shows in an area of the screen (root window
// coordinates), whichever client drew it. A plug-in's editor lives in its own
// X window inside the host's, drawn by the plug-in's own copy of the
// framework, so the host can only see it this way. Returns an invalid image
// when there is no display or the area is off screen.
juce::Image grabScreenArea (juce::Rectangle<int> area);

// Moves the pointer to a screen position and, for a click, presses and
// releases the left button there, through the server's input-faking
// extension: the window under the pointer receives real input events.
// Returns false when that extension cannot be used.
bool movePointerTo (juce::Point<int> screenPosition);
bool clickScreenAt (juce::Point<int> screenPosition);
bool rightClickScreenAt (juce::Point<int> screenPosition);

// Moves the pointer there and presses (down) or releases the left button:
// a drag is a press, moves, and a release.
bool setButtonAt (juce::Point<int> screenPosition, bool down);

// Presses the keys named (X key names such as "Control_L", "Shift_L", "z")
// in order and releases them in reverse order, as a chord typed on the
// keyboard. Keys go to the window under the pointer or with the focus.
bool pressKeys (std::initializer_list<const char*> keyNames);

// Presses (down) or releases one key, such as a modifier held through a drag.
bool setKey (const char* keyName, bool down);

#pragma once

#include <optional>

#include <juce_gui_basics/juce_gui_basics.h>

// The window size new instances open with: the size the user last left a
// window at, kept in the library's small settings file (an XML element
// "SorvelSettings" with the attributes windowWidth and windowHeight; other
// attributes are kept as they are). Written atomically. Message thread.
namespace WindowSizeMemory
{
// The remembered size, if the file holds a readable one.
std::optional<juce::Point<int>> read (const juce::File& settingsFile);

// Remembers the size; the folder is created when missing.
juce::Result write (const juce::File& settingsFile, juce::Point<int> size);

// The zoom in percent new instances open with (the attribute windowZoom),
// if the file holds one; and remembering it.
std::optional<int> readZoom (const juce::File& settingsFile);
juce::Result writeZoom (const juce::File& settingsFile, int percent);

// The size a window opens at: the instance's own size if it has one, else
// the remembered size, else the default; always within the limits.
juce::Point<int> initialSize (juce::Rectangle<int> instanceSize, std::optional<juce::Point<int>> remembered,
                              juce::Point<int> defaultSize, juce::Point<int> minimum, juce::Point<int> maximum);
} // namespace WindowSizeMemory

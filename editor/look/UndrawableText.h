#pragma once

#include <juce_graphics/juce_graphics.h>

// Whether the window can show a text the user typed: every character is
// drawn by the window's font or, where it has no glyph, by a fallback font
// of the system that has one. A name with a character no installed font can
// draw would be saved and shown as empty boxes, so it is refused with this
// reason instead.
namespace UndrawableText
{
// The first character of `text` that no installed font can draw, or 0.
juce::juce_wchar firstUndrawable (const juce::String& text);

// "" when every character can be drawn, else a sentence for the user that
// names the character ("U+10FFFD").
juce::String reasonToRefuse (const juce::String& text);
} // namespace UndrawableText

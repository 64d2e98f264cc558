#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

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

// `text` without the characters no installed font can draw.
juce::String withoutUndrawable (const juce::String& text);

// A text field's filter that takes out what no installed font can draw as
// it is typed or pasted, before the field shows it as empty boxes, and
// passes the reason on.
class InputFilter final : public juce::TextEditor::InputFilter
{
public:
    explicit InputFilter (std::function<void (const juce::String& reason)> refused) : onRefused (std::move (refused)) {}

    juce::String filterNewText (juce::TextEditor&, const juce::String& newInput) override;

private:
    std::function<void (const juce::String&)> onRefused;
};
} // namespace UndrawableText

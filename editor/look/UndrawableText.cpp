/*
 * Tests text character by character against the window's font and the system's fallback fonts. One
 * test serves both the search for the first failure, which supplies the refusal sentence, and the
 * copy that drops failures; the input filter reports the reason, then strips.
 */
#include "UndrawableText.h"

namespace UndrawableText
{
namespace
{
bool canDraw (const juce::Font& font, juce::juce_wchar c)
{
    // Line breaks and tabs may have no glyph, yet they leave no empty box.
    if (juce::CharacterFunctions::isWhitespace (c))
        return true;

    const auto drawing = font.findSuitableFontForText (juce::String::charToString (c));
    const auto typeface = drawing.getTypefacePtr();
    return typeface != nullptr && typeface->getNominalGlyphForCodepoint (c).has_value();
}
} // namespace

juce::juce_wchar firstUndrawable (const juce::String& text)
{
    const juce::Font font (juce::FontOptions (12.0f));

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        if (const auto c = p.getAndAdvance(); ! canDraw (font, c))
            return c;

    // 0 cannot be mistaken for a character, since the terminator ends the string.
    return 0;
}

juce::String withoutUndrawable (const juce::String& text)
{
    const juce::Font font (juce::FontOptions (12.0f));
    juce::String kept;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        if (const auto c = p.getAndAdvance(); canDraw (font, c))
            kept += juce::String::charToString (c);

    return kept;
}

juce::String InputFilter::filterNewText (juce::TextEditor&, const juce::String& newInput)
{
    if (const auto reason = reasonToRefuse (newInput); reason.isNotEmpty())
    {
        // Calling an empty std::function would throw.
        if (onRefused)
            onRefused (reason);

        return withoutUndrawable (newInput);
    }

    return newInput;
}

juce::String reasonToRefuse (const juce::String& text)
{
    const auto c = firstUndrawable (text);

    if (c == 0)
        return {};

    // Padding gives at least four digits: 0xe9 reads U+00E9, while 0x10fffd keeps its six.
    return "The name holds a character that no font on this system can show (U+"
           + juce::String::toHexString ((int) c).toUpperCase().paddedLeft ('0', 4)
           + "), so it would appear as an empty box; use other characters.";
}
} // namespace UndrawableText

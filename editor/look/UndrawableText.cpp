#include "UndrawableText.h"

namespace UndrawableText
{
juce::juce_wchar firstUndrawable (const juce::String& text)
{
    const juce::Font font (juce::FontOptions (12.0f));

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (juce::CharacterFunctions::isWhitespace (c))
            continue;

        const auto single = juce::String::charToString (c);
        const auto drawing = font.findSuitableFontForText (single);
        const auto typeface = drawing.getTypefacePtr();

        if (typeface == nullptr || ! typeface->getNominalGlyphForCodepoint (c).has_value())
            return c;
    }

    return 0;
}

juce::String reasonToRefuse (const juce::String& text)
{
    const auto c = firstUndrawable (text);

    if (c == 0)
        return {};

    return "The name holds a character that no font on this system can show (U+"
           + juce::String::toHexString ((int) c).toUpperCase().paddedLeft ('0', 4)
           + "), so it would appear as an empty box; use other characters.";
}
} // namespace UndrawableText

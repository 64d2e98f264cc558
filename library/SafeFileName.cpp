#include "SafeFileName.h"

namespace SafeFileName
{
namespace
{
bool isReservedDeviceName (const juce::String& name)
{
    // Windows refuses these names whatever their case, and also with an
    // extension ("nul.txt").
    const auto stem = name.upToFirstOccurrenceOf (".", false, false).trimEnd().toUpperCase();

    static const char* const reserved[] = { "CON", "PRN", "AUX", "NUL" };
    for (auto* r : reserved)
        if (stem == r)
            return true;

    if (stem.length() == 4 && (stem.startsWith ("COM") || stem.startsWith ("LPT")))
    {
        const auto digit = stem[3];
        // Also the superscript digits Windows treats as these names.
        return (digit >= '1' && digit <= '9') || digit == 0xb9 || digit == 0xb2 || digit == 0xb3;
    }

    return false;
}

bool isControl (juce::juce_wchar c)
{
    return c < 0x20 || (c >= 0x7f && c < 0xa0) || c == 0x2028 || c == 0x2029 || (c >= 0x202a && c <= 0x202e)
        || (c >= 0x2066 && c <= 0x2069) || c == 0xfeff || (c >= 0xd800 && c <= 0xdfff) || c > 0x10ffff;
}

// The longest start of `text` of at most maximumLength characters and
// maximumBytes bytes in UTF-8, cut between characters; a joiner left at the
// end of a cut emoji sequence goes too.
juce::String cutToFit (const juce::String& text)
{
    juce::String out;
    int bytes = 0, characters = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        const auto size = (int) juce::CharPointer_UTF8::getBytesRequiredFor (c);

        if (characters + 1 > maximumLength || bytes + size > maximumBytes)
        {
            while (out.getLastCharacter() == 0x200d)
                out = out.dropLastCharacters (1);
            break;
        }

        out += c;
        bytes += size;
        ++characters;
    }

    return out;
}
} // namespace

Mended mendReporting (const juce::String& typed)
{
    juce::String out;

    for (auto p = typed.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (juce::CharacterFunctions::isWhitespace (c))
        {
            // One space for any run of white space (tabs and line breaks
            // too): lists that set names apart by two spaces stay readable.
            if (! out.endsWithChar (' '))
                out += ' ';
        }
        else if (isControl (c))
            continue;
        else if (c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|')
            out += '-';
        else
            out += c;
    }

    // No hidden files and no "." or ".." names.
    out = out.trimStart();
    while (out.startsWithChar ('.'))
        out = out.substring (1).trimStart();

    // Windows drops trailing dots and spaces, so a name ending in them would
    // name another file there.
    const auto trimEnd = [] (juce::String text) {
        for (;;)
        {
            const auto trimmed = text.trimEnd().trimCharactersAtEnd (".");
            if (trimmed == text)
                return text;
            text = trimmed;
        }
    };

    const auto whole = trimEnd (out);
    out = trimEnd (cutToFit (whole));
    const bool shortened = out != whole;

    if (out.isEmpty())
        return {};

    // "aux.txt" is as reserved as "aux": the mark goes after the stem.
    if (isReservedDeviceName (out))
    {
        const auto dot = out.indexOfChar ('.');
        out = trimEnd (cutToFit (dot < 0 ? out + "_" : out.substring (0, dot) + "_" + out.substring (dot)));
    }

    return { out, shortened };
}

juce::String mend (const juce::String& typed)
{
    return mendReporting (typed).name;
}

bool isSafe (const juce::String& name)
{
    return name.isNotEmpty() && mend (name) == name;
}
} // namespace SafeFileName

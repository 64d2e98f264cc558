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
} // namespace

juce::String mend (const juce::String& typed)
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

    out = out.substring (0, maximumLength);

    // Windows drops trailing dots and spaces, so a name ending in them would
    // name another file there.
    for (;;)
    {
        const auto trimmed = out.trimEnd().trimCharactersAtEnd (".");
        if (trimmed == out)
            break;
        out = trimmed;
    }

    if (out.isEmpty())
        return {};

    // "aux.txt" is as reserved as "aux": the mark goes after the stem.
    if (isReservedDeviceName (out))
    {
        const auto dot = out.indexOfChar ('.');
        out = dot < 0 ? out + "_" : out.substring (0, dot) + "_" + out.substring (dot);
    }

    return out;
}

bool isSafe (const juce::String& name)
{
    return name.isNotEmpty() && mend (name) == name;
}
} // namespace SafeFileName

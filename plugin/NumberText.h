#pragma once

#include <juce_core/juce_core.h>

// Number texts from outside (a parameter value in a saved state, a value
// typed into the host) pass through here before the framework reads them.
// Its reader (String::getFloatValue) reads "nan" as NaN, which no range
// clamps, and counts an exponent's digits in an int, which overflows past
// nine of them.
namespace NumberText
{
// `text` as it is, unless the framework would read it as NaN (then "0", as
// it reads any other text that is no number) or its exponent has more
// digits than the framework can count (then what the number stands for as
// far as a parameter can tell: far beyond any range, "3e38" with its sign,
// or nearly nothing, "0").
inline juce::String tamed (const juce::String& text)
{
    // The reader's own steps: white space, a sign, NaN, digits and one
    // point, then an exponent.
    auto p = text.getCharPointer().findEndOfWhitespace();
    const auto negative = *p == '-';

    if (*p == '-' || *p == '+')
        ++p;

    if ((p[0] == 'n' || p[0] == 'N') && (p[1] == 'a' || p[1] == 'A') && (p[2] == 'n' || p[2] == 'N'))
        return "0";

    bool pointFound = false, anyDigit = false, nonZeroDigit = false;

    for (;; ++p)
    {
        if (p.isDigit())
        {
            anyDigit = true;
            nonZeroDigit = nonZeroDigit || *p != '0';
        }
        else if (*p == '.' && ! pointFound)
            pointFound = true;
        else
            break;
    }

    if (! anyDigit || (*p != 'e' && *p != 'E'))
        return text;

    ++p;
    const auto negativeExponent = *p == '-';

    if (*p == '-' || *p == '+')
        ++p;

    int exponentDigits = 0;

    for (; p.isDigit(); ++p)
        if (exponentDigits > 0 || *p != '0')
            ++exponentDigits;

    if (exponentDigits <= 9)
        return text;

    if (! nonZeroDigit || negativeExponent)
        return "0";

    return negative ? "-3e38" : "3e38";
}
} // namespace NumberText

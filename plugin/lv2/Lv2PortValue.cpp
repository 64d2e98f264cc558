#include "Lv2PortValue.h"

#include <charconv>
#include <cstdlib>

namespace Lv2PortValue
{
juce::String text (float value)
{
    char digits[64] {};
    const auto [end, error] = std::to_chars (digits, digits + sizeof (digits) - 1, value);

    if (error != std::errc())
        return "0.0";

    juce::String s (digits, (size_t) (end - digits));

    if (! s.containsAnyOf (".eEn"))
        s << ".0";

    return s;
}

float defaultOf (const juce::RangedAudioParameter& parameter)
{
    const auto normalised = parameter.getDefaultValue();
    const auto readBack = parameter.convertFrom0to1 (normalised);

    // The constructor stored convertTo0to1 (default): a number of few digits
    // that gives the same normalised value is the default it was given.
    for (int digits = 1; digits <= 9; ++digits)
    {
        char buffer[64] {};
        const auto [end, error] = std::to_chars (buffer, buffer + sizeof (buffer) - 1, readBack,
                                                 std::chars_format::general, digits);

        if (error != std::errc())
            break;

        const auto candidate = std::strtof (buffer, nullptr);

        if (parameter.convertTo0to1 (candidate) == normalised)
            return candidate;
    }

    return readBack;
}
} // namespace Lv2PortValue

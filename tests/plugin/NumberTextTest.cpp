#include <gtest/gtest.h>

#include <cmath>

#include "NumberText.h"

// What the framework's reader would make of each text is kept, except NaN
// and exponents too long for it to count.
TEST (NumberText, TamesOnlyWhatTheFrameworkCannotReadSafely)
{
    const struct
    {
        const char* text;
        const char* tamed;
    } cases[] = {
        { "0.5", "0.5" },
        { "1e9", "1e9" },
        { "-40", "-40" },
        { "soft", "soft" },
        { "", "" },
        { "1e999999999", "1e999999999" },       // nine digits: counted safely
        { "1e0000000000009", "1e0000000000009" }, // leading zeros are not counted
        { "nan", "0" },
        { " -NaN(0x1)", "0" },
        { "+nAn", "0" },
        { "1e99999999999", "3e38" },
        { "  -2.5E+12345678901", "-3e38" },
        { "2.5e-12345678901", "0" },
        { "0.000e12345678901", "0" },
        { "inf", "inf" }, // read as infinity, which a range clamps
    };

    for (const auto& c : cases)
    {
        const auto tamed = NumberText::tamed (c.text);
        EXPECT_EQ (tamed, juce::String (c.tamed)) << c.text;
        EXPECT_FALSE (std::isnan (tamed.getDoubleValue())) << c.text;
    }
}

// Names typed by a user become file names in the library: none of them may
// lead outside its folder or name a file Windows cannot hold.
#include <gtest/gtest.h>

#include "SafeFileName.h"

namespace
{
struct NameCase
{
    const char* label;
    juce::String typed;
    juce::String mended; // "" when nothing usable remains
};

void PrintTo (const NameCase& c, std::ostream* os)
{
    *os << c.label;
}

juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

class SafeFileNames : public ::testing::TestWithParam<NameCase>
{
};

TEST_P (SafeFileNames, AreMendedToStayInsideTheirFolder)
{
    const auto& c = GetParam();
    const auto mended = SafeFileName::mend (c.typed);
    EXPECT_EQ (mended, c.mended) << "typed: " << c.typed;
    EXPECT_EQ (SafeFileName::isSafe (c.typed), c.typed == c.mended && c.mended.isNotEmpty());

    if (mended.isNotEmpty())
    {
        // Mending is done once: a mended name is safe as it stands.
        EXPECT_TRUE (SafeFileName::isSafe (mended));

        const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("library");
        EXPECT_EQ (folder.getChildFile (mended).getParentDirectory(), folder);
    }
}

INSTANTIATE_TEST_SUITE_P (
    Table, SafeFileNames,
    ::testing::Values (
        NameCase { "plain", "Pump", "Pump" },
        NameCase { "unicode", utf8 ("Pumpe \xe2\x80\x93 Stra\xc3\x9f" "e"), utf8 ("Pumpe \xe2\x80\x93 Stra\xc3\x9f" "e") },
        NameCase { "cjk_and_emoji", utf8 ("\xe9\x9f\xb3 \xf0\x9f\x8e\xb5"), utf8 ("\xe9\x9f\xb3 \xf0\x9f\x8e\xb5") },
        NameCase { "dot_dot", "..", "" },
        NameCase { "single_dot", ".", "" },
        NameCase { "parent_path", "../../etc/passwd", "-..-etc-passwd" },
        NameCase { "slash", "Pump 1/4", "Pump 1-4" },
        NameCase { "backslash", "a\\b", "a-b" },
        NameCase { "windows_parent_path", "..\\..\\win.ini", "-..-win.ini" },
        NameCase { "drive_letter", "C:\\Windows", "C--Windows" },
        NameCase { "drive_relative", "D:pump", "D-pump" },
        NameCase { "absolute", "/tmp/x", "-tmp-x" },
        NameCase { "hidden", ".hidden", "hidden" },
        NameCase { "windows_forbidden", "a*b?c\"d<e>f|g", "a-b-c-d-e-f-g" },
        NameCase { "control_characters", juce::String ("a") + juce::String::charToString (1) + "b" + juce::String::charToString (0x7f) + "c", "abc" },
        NameCase { "newline_is_space", "a\nb", "a b" },
        NameCase { "tab_is_space", "a\tb", "a b" },
        NameCase { "runs_of_spaces", "a   b", "a b" },
        NameCase { "bidi_override", utf8 ("evil\xe2\x80\xaegpj.exe"), utf8 ("evilgpj.exe") },
        NameCase { "trailing_dots", "Pump...", "Pump" },
        NameCase { "trailing_spaces", "Pump   ", "Pump" },
        NameCase { "trailing_dots_and_spaces", "Pump . . ", "Pump" },
        NameCase { "leading_spaces", "   Pump", "Pump" },
        NameCase { "reserved_con", "CON", "CON_" },
        NameCase { "reserved_nul_lower", "nul", "nul_" },
        NameCase { "reserved_com1", "COM1", "COM1_" },
        NameCase { "reserved_lpt9", "lpt9", "lpt9_" },
        NameCase { "reserved_with_extension", "aux.txt", "aux_.txt" },
        NameCase { "not_reserved_com0", "COM0", "COM0" },
        NameCase { "not_reserved_prefix", "CONSOLE", "CONSOLE" },
        NameCase { "empty", "", "" },
        NameCase { "only_spaces", "   ", "" },
        NameCase { "only_control", juce::String::charToString (7), "" },
        NameCase { "too_long", juce::String::repeatedString ("x", 300), juce::String::repeatedString ("x", SafeFileName::maximumLength) }),
    [] (const auto& info) { return std::string (info.param.label); });
} // namespace

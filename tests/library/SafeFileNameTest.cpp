// Names typed by a user become file names in the library: none of them may
// lead outside its folder or name a file Windows cannot hold.
#include <gtest/gtest.h>

#include "SafeFileName.h"
#include "ScratchFolder.h"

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

namespace
{
struct LongName
{
    const char* label;
    juce::String unit;  // repeated far past every limit
    int keptCharacters; // how many characters of it are kept
    const char* prefix = "";
};

void PrintTo (const LongName& c, std::ostream* os)
{
    *os << c.label;
}

class LongNames : public ::testing::TestWithParam<LongName>
{
};

// A name is cut to fit a file name in bytes of UTF-8, not in characters:
// with the extension and the temporary file's suffix of an atomic save it
// stays under the 255 bytes a name may have, and the cut falls between
// characters (never inside one, nor after a lone joiner). The user is told.
TEST_P (LongNames, AreCutBetweenCharactersToFitAFileNameAndSaySo)
{
    const auto& c = GetParam();
    EXPECT_EQ (SafeFileName::maximumBytes, 202);

    const auto typed = juce::String (c.prefix) + juce::String::repeatedString (c.unit, 300);
    const auto mended = SafeFileName::mendReporting (typed);
    EXPECT_TRUE (mended.shortened);
    EXPECT_EQ (mended.name.length(), c.keptCharacters);
    EXPECT_LE ((int) mended.name.getNumBytesAsUTF8(), SafeFileName::maximumBytes);
    EXPECT_TRUE (typed.startsWith (mended.name));
    EXPECT_NE (mended.name.getLastCharacter(), 0x200d);
    EXPECT_TRUE (SafeFileName::isSafe (mended.name));
    EXPECT_FALSE (SafeFileName::mendReporting (mended.name).shortened);

    // The longest name kept saves: the temporary beside it fits too.
    const auto folder = sorvel::test::scratchFolder();
    const auto target = folder.getChildFile (mended.name + ".sorvelshape");
    EXPECT_LE ((int) AtomicFile::temporaryFor (target).getFileName().getNumBytesAsUTF8(), 255);
    const auto saved = AtomicFile::write (target, "x", 1);
    EXPECT_TRUE (saved.wasOk()) << saved.getErrorMessage();
    EXPECT_TRUE (target.existsAsFile());

    // One that fits as it stands is kept whole, and not reported.
    const auto fitting = SafeFileName::mendReporting (mended.name.substring (0, mended.name.length() / 2));
    EXPECT_FALSE (fitting.shortened);
}

INSTANTIATE_TEST_SUITE_P (
    Scripts, LongNames,
    ::testing::Values (
        // 100 characters is the limit before bytes are: "é" is two bytes.
        LongName { "latin_with_accents", utf8 ("\xc3\xa9"), 100 },
        LongName { "latin", "a", 100 },
        // Three bytes each: 67 of them are 201 bytes.
        LongName { "cjk", utf8 ("\xe9\x9f\xb3"), 67 },
        // Four bytes each: 50 are 200 bytes.
        LongName { "emoji", utf8 ("\xf0\x9f\x8e\xb5"), 50 },
        // Woman, joiner, woman, joiner, girl (4 + 3 + 4 + 3 + 4 bytes) after
        // five letters: the bytes run out after a joiner (199 bytes), which
        // goes too.
        LongName { "emoji_sequence", utf8 ("\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7"), 58, "abcde" },
        // A letter and a combining accent (1 + 2 bytes).
        LongName { "combining_accents", utf8 ("e\xcc\x81"), 100 }),
    [] (const auto& info) { return std::string (info.param.label); });
} // namespace

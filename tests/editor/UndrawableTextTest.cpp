// Names the window can show, through its font or a fallback font of the
// system, and a character no installed font has, which is refused by name.
#include <gtest/gtest.h>

#include "UndrawableText.h"

namespace
{
const juce::String noFontHasIt = juce::String::fromUTF8 ("Pump \xf4\x8f\xbf\xbd"); // U+10FFFD, private use

TEST (UndrawableText, LettersOfTheInstalledFontsAreDrawn)
{
    // The literals are split before the "e" because a hex escape takes in every hex digit that
    // follows, and "e" is one. The empty text checks that having nothing to draw counts as
    // drawable.
    for (auto text : { "Pump 1/4", "Pumpe \xe2\x80\x93 Stra\xc3\x9f" "e", "\xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1", "" })
    {
        EXPECT_EQ (UndrawableText::firstUndrawable (juce::String::fromUTF8 (text)), 0) << text;
        EXPECT_EQ (UndrawableText::reasonToRefuse (juce::String::fromUTF8 (text)), "") << text;
    }
}

TEST (UndrawableText, ACharacterNoFontHasIsNamedInTheReason)
{
    // The result is the whole code point, not half of a surrogate pair; 0, as in the test above,
    // means that nothing was found.
    EXPECT_EQ (UndrawableText::firstUndrawable (noFontHasIt), (juce::juce_wchar) 0x10FFFD);
    const auto reason = UndrawableText::reasonToRefuse (noFontHasIt);
    EXPECT_TRUE (reason.contains ("(U+10FFFD)")) << reason;
    EXPECT_TRUE (reason.contains ("no font on this system can show")) << reason;
}

TEST (UndrawableText, TheFieldsFilterTakesOutOnlyWhatNoFontHasAndSaysWhy)
{
    // Text stands on both sides of the character, so the cut must keep what follows it as well as
    // the space before it.
    EXPECT_EQ (UndrawableText::withoutUndrawable (noFontHasIt + "2"), "Pump 2");
    EXPECT_EQ (UndrawableText::withoutUndrawable (juce::String::fromUTF8 ("Stra\xc3\x9f" "e 1/4")), juce::String::fromUTF8 ("Stra\xc3\x9f" "e 1/4"));

    juce::StringArray told;
    // The lambda holds a reference to the list, so the list has to be declared before the filter
    // and outlive it.
    UndrawableText::InputFilter filter ([&] (const juce::String& reason) { told.add (reason); });
    juce::TextEditor field;
    EXPECT_EQ (filter.filterNewText (field, "Pump 1/4"), "Pump 1/4");
    EXPECT_TRUE (told.isEmpty());
    EXPECT_EQ (filter.filterNewText (field, noFontHasIt), "Pump ");
    // Exactly one report: the drawable text before added none, and the refused character added
    // one.
    ASSERT_EQ (told.size(), 1);
    EXPECT_TRUE (told[0].contains ("(U+10FFFD)")) << told[0];
}
} // namespace

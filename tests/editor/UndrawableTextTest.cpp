// Names the window can show, through its font or a fallback font of the
// system, and a character no installed font has, which is refused by name.
#include <gtest/gtest.h>

#include "UndrawableText.h"

namespace
{
const juce::String noFontHasIt = juce::String::fromUTF8 ("Pump \xf4\x8f\xbf\xbd"); // U+10FFFD, private use

TEST (UndrawableText, LettersOfTheInstalledFontsAreDrawn)
{
    for (auto text : { "Pump 1/4", "Pumpe \xe2\x80\x93 Stra\xc3\x9f" "e", "\xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1", "" })
    {
        EXPECT_EQ (UndrawableText::firstUndrawable (juce::String::fromUTF8 (text)), 0) << text;
        EXPECT_EQ (UndrawableText::reasonToRefuse (juce::String::fromUTF8 (text)), "") << text;
    }
}

TEST (UndrawableText, ACharacterNoFontHasIsNamedInTheReason)
{
    EXPECT_EQ (UndrawableText::firstUndrawable (noFontHasIt), (juce::juce_wchar) 0x10FFFD);
    const auto reason = UndrawableText::reasonToRefuse (noFontHasIt);
    EXPECT_TRUE (reason.contains ("(U+10FFFD)")) << reason;
    EXPECT_TRUE (reason.contains ("no font on this system can show")) << reason;
}
} // namespace

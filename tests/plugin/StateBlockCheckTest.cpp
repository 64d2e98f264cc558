// The state check's count of nesting against the framework's XML reader,
// which recurses once per level: on any text the check lets through, the
// reader never goes deeper than the check counted.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include <juce_core/juce_core.h>

#include "FrameworkInputChecks.h"
#include "SmallStack.h"
#include "StateBlockCheck.h"

namespace
{
using StateBlockCheck::Fault;

Fault scan (const std::string& text, int limit)
{
    return StateBlockCheck::NestingScan (reinterpret_cast<const std::uint8_t*> (text.data()), text.size()).run (limit);
}

// The other two checks, which the count never runs without: the framework's
// reader must not be handed what they refuse (it never returns from some).
bool passesTheOtherChecks (const std::string& text)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*> (text.data());
    return StateBlockCheck::isWellFormedUtf8 (bytes, text.size())
        && ! StateBlockCheck::hasLaterProcessingInstruction (bytes, text.size());
}

int depthOf (const juce::XmlElement& element)
{
    int deepest = 0;
    for (auto* child : element.getChildIterator())
        if (! child->isTextElement())
            deepest = std::max (deepest, depthOf (*child));
    return deepest + 1;
}

// Pieces of markup, sound and broken, from which random texts are drawn:
// every way the reader's path through a text could part from the check's.
const std::vector<std::string>& pieces()
{
    static const std::vector<std::string> all {
        "<a>", "<a>", "<a>", "</a>", "</a>", "<a/>", "<b x=\"1\">", "<b x='/>'>", "<c x=\"&amp;\"y='2'/>", "&amp;",
        "&#60;", "&#x3C;", "&lt;", "&e;", "&", ";", "&#;", "\"", "'", "<!--", "-->", "<![CDATA[", "]]>", "<", ">",
        "/", "/>", "=", " ", "x", "\n", "<?p?>", "<!DOCTYPE a [<!ENTITY e \"<a><a>\">]>", "<!x>", "< a>", "<a <b>",
        "<a x>", "<a x=>", "<a x=1>", "\xc3\xa9", "<\xc3\xa9>", "</>", "<a\xc2\xa0/>",
    };
    return all;
}

std::string randomText (juce::Random& random, int maxPieces)
{
    std::string text = random.nextBool() ? "<r>" : "";
    const auto count = 1 + random.nextInt (maxPieces);
    for (int i = 0; i < count; ++i)
        text += pieces()[(size_t) random.nextInt ((int) pieces().size())];
    return text;
}
} // namespace

// Where the reader builds a document, the check counts its open elements as
// deep: a limit below their depth is refused. (An element that closes itself
// opens no level, so the document may be one level deeper than the count.)
TEST (StateBlockCheck, TheReaderNeverBuildsDeeperThanTheCheckCounts)
{
    FrameworkInputChecks brokenTextIsExpected;
    juce::Random random (25);
    int documents = 0;

    for (int trial = 0; trial < 40000; ++trial)
    {
        // Text that the check refuses whatever the limit (markup it cannot
        // follow as the reader does, such as entities declared in a document
        // type) never reaches the reader.
        const auto text = randomText (random, 24);
        if (! passesTheOtherChecks (text) || scan (text, std::numeric_limits<int>::max()) != Fault::none)
            continue;

        const auto xml = juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));

        if (xml == nullptr)
            continue;

        ++documents;
        const auto openLevels = depthOf (*xml) - 1;
        if (openLevels >= 1)
        {
            EXPECT_NE (scan (text, openLevels - 1), Fault::none) << text;
        }
        if (::testing::Test::HasFailure())
            break;
    }

    EXPECT_GT (documents, 2000) << "too few of the random texts are documents to tell";
}

// A piece that the check counts as closing what it opens, but that the
// reader took to open more than it closes, would run the reader out of stack
// when repeated: thousands of repeats of random pieces, each let through by
// the check, are read on a 256 KiB stack.
TEST (StateBlockCheck, RepeatedMarkupTheCheckLetsThroughNeverRunsTheReaderOutOfStack)
{
    FrameworkInputChecks brokenTextIsExpected;
    juce::Random random (2025);
    int read = 0;

    for (int trial = 0; trial < 600; ++trial)
    {
        const auto piece = randomText (random, 8);
        std::string text = "<r>";
        for (int i = 0; i < 4000; ++i)
            text += piece;

        if (! passesTheOtherChecks (text) || scan (text, StateBlockCheck::maximumNesting) != Fault::none)
            continue;

        ++read;
        runOnSmallStack ([&] { juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size())); });
    }

    EXPECT_GT (read, 100) << "too few repeated pieces get through the check to tell";
}

// The block framing around the text: the length is the smaller of the stored
// one and what the block holds; blocks in other framings are not the
// check's to refuse.
TEST (StateBlockCheck, FindsEachFaultInTheFramedText)
{
    const auto framed = [] (const std::string& text) {
        std::string block = "VC2!";
        const auto length = (std::uint32_t) text.size() + 1;
        for (int shift = 0; shift < 32; shift += 8)
            block += (char) ((length >> shift) & 0xff);
        return block + text + '\0';
    };
    const auto faultOf = [] (const std::string& block) { return StateBlockCheck::findFault (block.data(), block.size()); };

    std::string deep = "<r>";
    for (int i = 0; i < 100; ++i)
        deep += "<a>";

    EXPECT_EQ (faultOf (framed ("<?xml version=\"1.0\"?><SorvelState a=\"&amp;\"><PARAM/></SorvelState>")), Fault::none);
    EXPECT_EQ (faultOf (framed ("<r>\xc3</r>")), Fault::malformedUtf8);
    EXPECT_EQ (faultOf (framed ("<r><?p?>x</r>")), Fault::laterProcessingInstruction);
    EXPECT_EQ (faultOf (framed ("<r a=\"<\"/>")), Fault::unfollowableMarkup);
    EXPECT_EQ (faultOf (framed (deep)), Fault::tooDeeplyNested);
    EXPECT_EQ (faultOf (deep), Fault::none) << "not in the framing: the framework does not read it as XML";

    // Only the text the stored length covers is read.
    auto cut = framed (deep);
    cut[4] = 20;
    cut[5] = cut[6] = cut[7] = 0;
    EXPECT_EQ (faultOf (cut), Fault::none);
}

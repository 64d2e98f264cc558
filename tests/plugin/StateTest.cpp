// Saving and restoring with the host's project, including damaged data.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>

#include "FrameworkInputChecks.h"
#include "ProcessorState.h"
#include "ShapePresets.h"
#include "ShapeText.h"
#include "SmallStack.h"
#include "SorvelAudioProcessor.h"
#include "StateBlockCheck.h"
#include "TestPaths.h"

namespace
{
void setParameter (SorvelAudioProcessor& p, const char* id, float plainValue)
{
    auto* parameter = p.valueTreeState.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

// A text in the framework's binary XML framing, as a host stores it.
juce::MemoryBlock frame (const std::string& text)
{
    juce::MemoryBlock block;
    block.append ("VC2!", 4);
    const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) text.size());
    block.append (&length, 4);
    block.append (text.data(), text.size() + 1);
    return block;
}

// Whether a restore read the block: its only parameter sets lpRes to 3.
bool readsLowPassResonanceOf3 (const std::string& text)
{
    SorvelAudioProcessor target;
    restore (target, frame (text));
    return std::abs (target.valueTreeState.getRawParameterValue ("lpRes")->load() - 3.0f) < 0.001f;
}

// Everything a restore may change, for before/after comparisons.
struct Snapshot
{
    explicit Snapshot (SorvelAudioProcessor& p)
    {
        for (auto* parameter : p.getParameters())
            values.push_back (parameter->getValue());
        for (int lane = 0; lane < numEnvelopeLanes; ++lane)
        {
            shapes.push_back (p.getShape (lane));
            for (int j = 0; j < ShapeTable::size; ++j)
                tables.push_back (p.engine.tables[(size_t) lane].get (j));
        }
        version = p.shapeVersion.load();
    }

    bool operator== (const Snapshot& o) const
    {
        return values == o.values && shapes == o.shapes && tables == o.tables && version == o.version;
    }

    std::vector<float> values;
    std::vector<EnvelopeShape> shapes;
    std::vector<float> tables;
    int version = 0;
};

void editEverything (SorvelAudioProcessor& p)
{
    const std::pair<const char*, float> values[] = {
        { "retrigger", 1.0f }, { "loop", 0.0f },  { "smooth", 12.5f },  { "division", 6.0f },
        { "modifier", 2.0f },  { "mix", 37.0f },  { "volOn", 0.0f },    { "lpOn", 1.0f },
        { "lpFreq", 2000.0f }, { "lpRes", 3.3f }, { "lpSlope", 0.0f },  { "hpOn", 1.0f },
        { "hpFreq", 55.0f },   { "hpRes", 6.0f }, { "hpSlope", 0.0f },
    };
    for (auto [id, value] : values)
        setParameter (p, id, value);

    p.setShape (0, makePresetShape (3));
    p.setShape (1, makePresetShape (6));
    auto bent = makePresetShape (9);
    bent.setPointCurve (0, 0.37f);
    p.setShape (2, bent);
}
} // namespace

TEST (State, RoundTripIntoFreshInstance)
{
    SorvelAudioProcessor source;
    editEverything (source);
    const auto block = saveState (source);

    SorvelAudioProcessor target;
    restore (target, block);

    Snapshot a (source), b (target);
    EXPECT_EQ (a.values, b.values);
    EXPECT_EQ (a.shapes, b.shapes);
    EXPECT_EQ (a.tables, b.tables);
    EXPECT_EQ (target.shapeVersion.load(), 3);
}

TEST (State, FramingAndPropertiesOfAFreshInstance)
{
    SorvelAudioProcessor p;
    const auto block = saveState (p);
    const auto* bytes = static_cast<const char*> (block.getData());
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (std::string (bytes, 4), "VC2!");

    const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);
    EXPECT_EQ ((size_t) length + 9, block.getSize());
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("SorvelState"));
    const auto presetText = juce::String (toText (makePresetShape (0)));
    for (auto* name : { "envVolume", "envLowPass", "envHighPass" })
        EXPECT_EQ (xml->getStringAttribute (name), presetText) << name;
}

TEST (State, ParametersOnlyStateKeepsTheShapes)
{
    SorvelAudioProcessor source;
    setParameter (source, "mix", 25.0f);
    auto tree = source.valueTreeState.copyState();
    const auto block = wrap (*tree.createXml());

    SorvelAudioProcessor target;
    target.setShape (1, makePresetShape (4));
    const auto shapesBefore = Snapshot (target).shapes;
    const auto versionBefore = target.shapeVersion.load();
    restore (target, block);

    EXPECT_EQ (Snapshot (target).shapes, shapesBefore);
    EXPECT_EQ (target.shapeVersion.load(), versionBefore);
    EXPECT_NEAR (target.valueTreeState.getRawParameterValue ("mix")->load(), 25.0f, 1.0e-4f);
}

TEST (State, RejectedLaneTextKeepsThatLaneOnly)
{
    SorvelAudioProcessor source;
    editEverything (source);
    auto xml = juce::AudioProcessor::getXmlFromBinary (saveState (source).getData(), (int) saveState (source).getSize());
    ASSERT_NE (xml, nullptr);

    const char* rejected[] = { "", "0,0,0", "garbage" };
    for (auto* text : rejected)
    {
        xml->setAttribute ("envLowPass", text);
        SorvelAudioProcessor target;
        target.setShape (1, makePresetShape (7));
        const auto before = target.shapeVersion.load();
        restore (target, wrap (*xml));

        EXPECT_EQ (target.getShape (0), source.getShape (0)) << text;
        EXPECT_EQ (target.getShape (1), makePresetShape (7)) << text;
        EXPECT_EQ (target.getShape (2), source.getShape (2)) << text;
        EXPECT_EQ (target.shapeVersion.load(), before + 2) << text;
    }
}

TEST (State, ForeignOrDamagedBlocksChangeNothing)
{
    SorvelAudioProcessor source;
    editEverything (source);
    const auto good = saveState (source);

    std::vector<juce::MemoryBlock> blocks;
    blocks.emplace_back(); // empty
    blocks.emplace_back ("VC2", 3);
    auto badMagic = good;
    static_cast<char*> (badMagic.getData())[0] = 'X';
    blocks.push_back (badMagic);
    blocks.push_back (wrap (juce::XmlElement ("OtherPluginState")));
    const char garbageXml[] = "VC2!\x10\0\0\0<SorvelState <<>\0";
    blocks.emplace_back (garbageXml, sizeof (garbageXml));

    for (size_t i = 0; i < blocks.size(); ++i)
    {
        SorvelAudioProcessor target;
        const Snapshot before (target);
        restore (target, blocks[i]);
        EXPECT_TRUE (Snapshot (target) == before) << "block " << i;
    }
}

// The framework's XML reader would step past the end of a text holding a
// lead byte without its continuation bytes (found by fuzzing), so such texts
// are refused whole; well-formed multi-byte text still restores.
TEST (State, TextThatIsNotWellFormedUtf8IsRefused)
{
    using namespace std::string_view_literals;
    const struct
    {
        std::string_view bytes;
        bool restores;
    } cases[] = {
        { "caf\xc3\xa9"sv, true },          // well formed
        { "\xe2\x82\xac"sv, true },         // a three-byte character
        { "\xfe\xfe\xfe\xfe"sv, false },    // bytes that never start a character
        { "\xc3\x28"sv, false },            // a lead byte without its continuation
        { "\xe2\x82"sv, false },            // a sequence cut short by the quote
        { "\xe2\x82\0"sv, false },          // ... or by a NUL
        { "\x80"sv, false },                // a stray continuation byte
    };

    // An attribute the processor ignores carries the bytes.
    for (const auto& c : cases)
        EXPECT_EQ (readsLowPassResonanceOf3 ("<SorvelState note=\"" + std::string (c.bytes)
                                             + "\"><PARAM id=\"lpRes\" value=\"3\"/></SorvelState>"),
                   c.restores)
            << juce::String::toHexString (c.bytes.data(), (int) c.bytes.size());
}

// The framework's XML reader never returns from a processing instruction
// followed by text inside an element (found by fuzzing). States hold the XML
// declaration at the start and no other instruction, so any later one
// refuses the block.
TEST (State, ProcessingInstructionsAfterTheDeclarationAreRefused)
{
    const std::string param = "<PARAM id=\"lpRes\" value=\"3\"/>";
    const struct
    {
        std::string text;
        bool restores;
    } cases[] = {
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<SorvelState>" + param + "</SorvelState>", true },
        { " \n<?xml version=\"1.0\"?><SorvelState>" + param + "</SorvelState>", true },
        { "<SorvelState>" + param + "</SorvelState>", true },
        { "<SorvelState><?pi?>text" + param + "</SorvelState>", false },
        { "<?xml version=\"1.0\"?><SorvelState>" + param + "<?pi?> x</SorvelState>", false },
        { "<?xml version=\"1.0\"?><?style?><SorvelState>" + param + "</SorvelState>", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (readsLowPassResonanceOf3 (c.text), c.restores) << c.text;
}

namespace
{
// A state whose only parameter sets lpRes to 3, beside elements the restore
// does not know that nest `depth` levels deep, the root counted: closed in
// order, or never closed (the framework's reader recurses either way).
std::string nestedState (int depth, bool closed)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<SorvelState><PARAM id=\"lpRes\" value=\"3\"/>";
    for (int level = 1; level < depth; ++level)
        text += "<level>";
    if (closed)
    {
        for (int level = 1; level < depth; ++level)
            text += "</level>";
        text += "</SorvelState>";
    }
    return text;
}

std::string repeated (const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}
} // namespace

// The framework's XML reader recurses once per level of nesting: a few
// hundred kilobytes of nesting overflow even an 8 MB stack, and hosts restore
// on smaller ones. States nest two levels deep; text that nests deeper than
// 64 levels is refused before the reader sees it, and the processor keeps
// the state it had. Markup that only looks deep (escaped, in a comment or a
// CDATA section) and long flat states restore. Each restore runs on a 256 KiB
// stack, where the reader overflows within a few thousand levels.
TEST (State, DeeplyNestedTextIsRefusedAndTheProcessorKeepsItsState)
{
    const std::string param = "<PARAM id=\"lpRes\" value=\"3\"/>";
    const struct
    {
        const char* name;
        std::string text;
        bool restores;
    } cases[] = {
        { "a state's own two levels", nestedState (2, true), true },
        { "64 levels", nestedState (StateBlockCheck::maximumNesting, true), true },
        { "65 levels", nestedState (StateBlockCheck::maximumNesting + 1, true), false },
        { "100 levels", nestedState (100, true), false },
        { "100 levels, never closed", nestedState (100, false), false },
        { "10,000 levels", nestedState (10000, true), false },
        { "10,000 levels, never closed", nestedState (10000, false), false },
        { "100,000 levels", nestedState (100000, true), false },
        { "100,000 levels, never closed", nestedState (100000, false), false },
        { "100,000 elements side by side",
          "<SorvelState>" + param + repeated ("<level x=\"1\"/>", 100000) + "</SorvelState>", true },
        // As many escaped tags as the refused 10,000 levels above: the
        // framework grows a long attribute value by reallocation, which takes
        // minutes at 100,000 under ThreadSanitizer's allocator.
        { "escaped markup in an attribute",
          "<SorvelState note=\"" + repeated ("&lt;a&gt;", 10000) + "\">" + param + "</SorvelState>", true },
        { "markup in a comment", "<SorvelState><!--" + repeated ("<a>", 100000) + "-->" + param + "</SorvelState>", true },
        { "markup in a CDATA section",
          "<SorvelState><![CDATA[" + repeated ("<a>", 100000) + "]]>" + param + "</SorvelState>", true },
        { "a '<' inside an attribute value",
          "<SorvelState note=\"" + repeated ("<a>", 100) + "\">" + param + "</SorvelState>", false },
        { "a document type declaration",
          "<!DOCTYPE SorvelState [<!ENTITY e \"<a>\">]><SorvelState>" + param + "&e;</SorvelState>", false },
    };

    // The framework's tree conversion complains about the CDATA section's
    // text, which a state has no place for and which the restore drops.
    FrameworkInputChecks textIsExpected;

    for (const auto& c : cases)
    {
        SorvelAudioProcessor target;
        editEverything (target);
        const Snapshot before (target);
        const auto block = frame (c.text);

        runOnSmallStack ([&] { restore (target, block); });

        const auto lowPassResonance = target.valueTreeState.getRawParameterValue ("lpRes")->load();
        EXPECT_EQ (std::abs (lowPassResonance - 3.0f) < 0.001f, c.restores) << c.name;
        if (! c.restores)
        {
            EXPECT_TRUE (Snapshot (target) == before) << c.name;
        }
    }
}

TEST (State, OverstatedLengthReadsTheTextThatIsThere)
{
    SorvelAudioProcessor source;
    editEverything (source);
    auto block = saveState (source);
    *reinterpret_cast<juce::uint32*> (static_cast<char*> (block.getData()) + 4) = 0x7fffffff;

    SorvelAudioProcessor target;
    restore (target, block);
    EXPECT_EQ (Snapshot (target).shapes, Snapshot (source).shapes);
    EXPECT_EQ (Snapshot (target).values, Snapshot (source).values);
}

TEST (State, TruncatedAndCorruptedBlocksLeaveAConsistentProcessor)
{
    SorvelAudioProcessor source;
    editEverything (source);
    const auto good = saveState (source);
    juce::Random random (7);
    FrameworkInputChecks damagedTextIsExpected;

    for (int trial = 0; trial < 400; ++trial)
    {
        auto block = good;
        if (trial % 3 == 0)
        {
            block.setSize ((size_t) random.nextInt ((int) good.getSize()));
        }
        else if (trial % 3 == 1)
        {
            for (int flips = 0; flips < 4; ++flips)
                static_cast<char*> (block.getData())[random.nextInt ((int) block.getSize())] = (char) random.nextInt (256);
        }
        else
        {
            // Random bytes behind a valid magic and a plausible length.
            block.setSize (8 + (size_t) random.nextInt (2000));
            auto* bytes = static_cast<char*> (block.getData());
            for (size_t i = 8; i < block.getSize(); ++i)
                bytes[i] = (char) random.nextInt (256);
            *reinterpret_cast<juce::uint32*> (bytes + 4) = juce::ByteOrder::swapIfBigEndian ((juce::uint32) block.getSize() - 8);
        }

        SorvelAudioProcessor target;
        restore (target, block);

        for (int lane = 0; lane < numEnvelopeLanes; ++lane)
        {
            const auto shape = target.getShape (lane);
            ASSERT_GE (shape.getNumPoints(), 2);
            ASSERT_EQ (shape.getPoint (0).x, 0.0f);
            ASSERT_EQ (shape.getPoint (shape.getNumPoints() - 1).x, 1.0f);
            for (int j = 0; j < ShapeTable::size; j += 512)
                ASSERT_EQ (target.engine.tables[(size_t) lane].get (j), shape.evaluate (float (j) * 0.000244140625f));
        }
        for (auto* parameter : target.getParameters())
        {
            ASSERT_GE (parameter->getValue(), 0.0f);
            ASSERT_LE (parameter->getValue(), 1.0f);
        }
    }
}

TEST (State, OutOfRangeAndNonNumericParameterValuesAreTamed)
{
    SorvelAudioProcessor source;
    auto xml = source.valueTreeState.copyState().createXml();
    ASSERT_NE (xml, nullptr);

    for (auto* child : xml->getChildIterator())
    {
        const auto id = child->getStringAttribute ("id");
        if (id == "mix")
            child->setAttribute ("value", "1e9");
        else if (id == "lpFreq")
            child->setAttribute ("value", "-40");
        else if (id == "smooth")
            child->setAttribute ("value", "soft");
        // The framework's number reader reads these as NaN, or overflows
        // counting the exponent's digits.
        else if (id == "lpRes")
            child->setAttribute ("value", "nan");
        else if (id == "hpRes")
            child->setAttribute ("value", " -NaN");
        else if (id == "hpFreq")
            child->setAttribute ("value", "1e99999999999");
        else if (id == "lpOn")
            child->setAttribute ("value", "2.5e-0000000000000000099999999999");
    }

    SorvelAudioProcessor target;
    restore (target, wrap (*xml));
    EXPECT_FLOAT_EQ (target.valueTreeState.getParameter ("mix")->getValue(), 1.0f);
    EXPECT_FLOAT_EQ (target.valueTreeState.getParameter ("lpFreq")->getValue(), 0.0f);
    const auto smooth = target.valueTreeState.getRawParameterValue ("smooth")->load();
    EXPECT_TRUE (smooth >= 0.0f && smooth <= 30.0f);
    // Read as text that is no number: 0, kept within the range.
    EXPECT_FLOAT_EQ (target.valueTreeState.getParameter ("lpRes")->getValue(), 0.0f);
    EXPECT_FLOAT_EQ (target.valueTreeState.getParameter ("hpRes")->getValue(), 0.0f);
    // Read as the number they stand for: far above the range, nearly 0.
    EXPECT_FLOAT_EQ (target.valueTreeState.getParameter ("hpFreq")->getValue(), 1.0f);
    EXPECT_FLOAT_EQ (target.valueTreeState.getParameter ("lpOn")->getValue(), 0.0f);

    for (auto* parameter : target.getParameters())
        EXPECT_TRUE (parameter->getValue() >= 0.0f && parameter->getValue() <= 1.0f) << parameter->getName (40);
}

// The audio display's switch travels with the state as the root property
// "showAudio"; states saved before it existed (the fuzz corpus's) show the
// audio and otherwise restore and save again as they were.
TEST (State, AudioDisplaySettingIsKeptAndOlderStatesShowTheAudio)
{
    for (const bool shown : { false, true })
    {
        SorvelAudioProcessor source;
        editEverything (source);
        source.setAudioTraceShown (shown);
        const auto block = saveState (source);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getStringAttribute ("showAudio"), shown ? "1" : "0");

        SorvelAudioProcessor target;
        target.setAudioTraceShown (! shown);
        restore (target, block);
        EXPECT_EQ (target.isAudioTraceShown(), shown);
    }

    const auto corpus = juce::File (sorvel::test::sourceFolder()).getChildFile ("tests/fuzz/corpus/state");

    for (const auto* name : { "default", "edited" })
    {
        SCOPED_TRACE (name);
        juce::MemoryBlock before;
        ASSERT_TRUE (corpus.getChildFile (name).loadFileAsData (before));

        SorvelAudioProcessor target;
        target.setAudioTraceShown (false);
        restore (target, before);
        EXPECT_TRUE (target.isAudioTraceShown());

        const auto old = juce::AudioProcessor::getXmlFromBinary (before.getData(), (int) before.getSize());
        auto saved = juce::AudioProcessor::getXmlFromBinary (saveState (target).getData(), (int) saveState (target).getSize());
        ASSERT_NE (old, nullptr);
        ASSERT_NE (saved, nullptr);
        ASSERT_FALSE (old->hasAttribute ("showAudio"));
        EXPECT_EQ (saved->getStringAttribute ("showAudio"), "1");
        EXPECT_EQ (saved->getNumAttributes(), old->getNumAttributes() + 1);

        // The shapes' texts come back as they were (a damaged one leaves the
        // lane as it was), the parameters as the framework rounds them.
        for (int i = 0; i < old->getNumAttributes(); ++i)
        {
            auto shape = makeDefaultShape();
            if (fromText (shape, old->getAttributeValue (i).toStdString()))
            {
                EXPECT_EQ (saved->getStringAttribute (old->getAttributeName (i)), old->getAttributeValue (i));
            }
        }

        ASSERT_EQ (saved->getNumChildElements(), old->getNumChildElements());
        for (auto* parameter : old->getChildIterator())
        {
            const auto id = parameter->getStringAttribute ("id");
            const auto* again = saved->getChildByAttribute ("id", id);
            ASSERT_NE (again, nullptr) << id;
            const auto value = parameter->getDoubleAttribute ("value");
            EXPECT_NEAR (again->getDoubleAttribute ("value"), value, 1.0e-5 * std::abs (value)) << id;
        }
    }
}

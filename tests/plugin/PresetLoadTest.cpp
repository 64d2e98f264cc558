// Loading a whole sound (a preset's state block) into a running processor:
// the host sees every parameter that changes as a user's move and nothing
// else, the whole change is one undo step whose undo gives back exactly the
// sound before (the same moves back, the same output), a refused block changes
// nothing, the preset's name and "changed" mark travel with the state, and
// while audio runs the audio thread neither allocates nor locks and hears
// exactly what the same moves made by hand give.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "FactoryPresets.h"
#include "FakePlayHead.h"
#include "ProcessorState.h"
#include "RealTimeWatch.h"
#include "ShapePresets.h"
#include "ShapeText.h"
#include "SorvelAudioProcessor.h"
#include "TestPaths.h"

namespace
{
void setPlain (SorvelAudioProcessor& p, const char* id, float plain)
{
    auto* parameter = p.valueTreeState.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

float plainOf (SorvelAudioProcessor& p, const char* id)
{
    return p.valueTreeState.getRawParameterValue (id)->load();
}

juce::Result load (SorvelAudioProcessor& p, const juce::MemoryBlock& block, const juce::String& name)
{
    return p.loadSound (block.getData(), block.getSize(), name);
}

// A sound far from a new instance's in most parameters, with a Retrigger
// flip in it (which no preset load may repeat).
juce::MemoryBlock pumpSound (float smoothMs = 12.5f)
{
    SorvelAudioProcessor p;
    const std::pair<const char*, float> values[] = {
        { "retrigger", 1.0f }, { "loop", 0.0f },  { "smooth", smoothMs }, { "division", 6.0f },
        { "modifier", 2.0f },  { "mix", 37.0f },  { "lpOn", 1.0f },       { "lpFreq", 2000.0f },
        { "lpRes", 3.3f },     { "hpOn", 1.0f },  { "hpFreq", 55.0f },    { "hpRes", 6.0f },
    };
    for (auto [id, value] : values)
        setPlain (p, id, value);
    p.setShape (0, makePresetShape (3));
    p.setShape (1, makePresetShape (6));
    auto bent = makePresetShape (9);
    bent.setPointCurve (0, 0.37f);
    p.setShape (2, bent);
    p.setAudioTraceShown (false);
    p.setWindowSize (1200, 700);
    return saveState (p);
}

// What the host hears of the processor's parameters, in order.
struct HostLog : public juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { events.push_back ("set " + std::to_string (index)); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { events.push_back ("begin " + std::to_string (index)); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { events.push_back ("end " + std::to_string (index)); }

    std::vector<std::string> events;
};

// The host's events, each checked to be one move (begin, set, end of one
// parameter), sorted.
std::vector<std::string> movesSeen (const HostLog& log)
{
    EXPECT_EQ (log.events.size() % 3, 0u);
    for (size_t i = 0; i + 2 < log.events.size(); i += 3)
    {
        EXPECT_EQ (log.events[i].substr (0, 6), "begin ");
        EXPECT_EQ (log.events[i + 1], "set " + log.events[i].substr (6));
        EXPECT_EQ (log.events[i + 2], "end " + log.events[i].substr (6));
    }
    auto seen = log.events;
    std::sort (seen.begin(), seen.end());
    return seen;
}

int indexOf (SorvelAudioProcessor& p, const char* id)
{
    return p.valueTreeState.getParameter (id)->getParameterIndex();
}
} // namespace

TEST (PresetLoad, TheHostSeesEachChangedParameterAsAMoveAndTheShapesChangeAsOneStep)
{
    const auto sound = pumpSound();
    SorvelAudioProcessor source;
    source.setStateInformation (sound.getData(), (int) sound.getSize());

    SorvelAudioProcessor p;
    setPlain (p, "mix", 37.0f); // already where the sound has it: not touched
    HostLog host;
    p.addListener (&host);

    ASSERT_TRUE (load (p, sound, "Pump 1/4").wasOk());
    p.removeListener (&host);

    // Every parameter that differed, and only those, as begin, set, end.
    std::vector<std::string> expected;
    for (auto* id : { "loop", "smooth", "division", "modifier", "lpOn", "lpFreq", "lpRes", "hpOn", "hpFreq", "hpRes" })
    {
        const auto index = std::to_string (indexOf (p, id));
        expected.insert (expected.end(), { "begin " + index, "set " + index, "end " + index });
    }
    std::sort (expected.begin(), expected.end());
    EXPECT_EQ (movesSeen (host), expected);

    for (auto* parameter : p.getParameters())
    {
        const auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter);
        if (withId->paramID == "retrigger")
            EXPECT_EQ (parameter->getValue(), 0.0f) << "a trigger, not a setting";
        else
            EXPECT_EQ (parameter->getValue(), source.valueTreeState.getParameter (withId->paramID)->getValue()) << withId->paramID;
    }
    for (int lane = 0; lane < numEnvelopeLanes; ++lane)
        EXPECT_EQ (p.getShape (lane), source.getShape (lane)) << lane;

    // The instance's own properties stay.
    EXPECT_TRUE (p.isAudioTraceShown());
    EXPECT_TRUE (p.getWindowSize().isEmpty());

    EXPECT_EQ (p.getPresetName(), "Pump 1/4");
    EXPECT_FALSE (p.isSoundChanged());

    // One step takes the whole sound back, the host seeing the same moves
    // the other way, and brings it again.
    auto& history = p.getShapeHistory();
    EXPECT_EQ (history.getNumUndoSteps(), 1);
    EXPECT_EQ (history.getUndoDescription(), "Load preset Pump 1/4");
    HostLog undone;
    p.addListener (&undone);
    EXPECT_EQ (history.undo(), ShapeHistory::everyLane);
    p.removeListener (&undone);
    EXPECT_EQ (movesSeen (undone), expected);
    SorvelAudioProcessor fresh;
    for (auto* id : { "loop", "smooth", "division", "modifier", "lpOn", "lpFreq", "lpRes", "hpOn", "hpFreq", "hpRes" })
        EXPECT_EQ (plainOf (p, id), plainOf (fresh, id)) << id;
    EXPECT_EQ (plainOf (p, "mix"), 37.0f);
    for (int lane = 0; lane < numEnvelopeLanes; ++lane)
        EXPECT_EQ (p.getShape (lane), makePresetShape (0)) << lane;
    EXPECT_EQ (p.getPresetName(), "Init");
    EXPECT_TRUE (p.isSoundChanged()) << "Dry/Wet was moved by hand before the load";
    EXPECT_EQ (history.redo(), ShapeHistory::everyLane);
    EXPECT_TRUE (p.getSound() == source.getSound());
    EXPECT_EQ (p.getPresetName(), "Pump 1/4");
    EXPECT_FALSE (p.isSoundChanged());

    // A move by hand marks the sound changed; moving back clears the mark.
    setPlain (p, "mix", 50.0f);
    EXPECT_TRUE (p.isSoundChanged());
    setPlain (p, "mix", 37.0f);
    EXPECT_FALSE (p.isSoundChanged());

    // Loading the same sound again moves nothing and adds no step.
    HostLog again;
    p.addListener (&again);
    ASSERT_TRUE (load (p, sound, "Pump 1/4").wasOk());
    p.removeListener (&again);
    EXPECT_TRUE (again.events.empty());
    EXPECT_EQ (history.getNumUndoSteps(), 1);
}

// Parameters and shapes a block does not hold take a new instance's values,
// so a sound never depends on what was loaded before it.
TEST (PresetLoad, WhatTheBlockLacksIsANewInstancesValue)
{
    SorvelAudioProcessor p;
    load (p, pumpSound(), "Pump");

    auto xml = juce::parseXML ("<SorvelState envLowPass=\"" + juce::String (toText (makePresetShape (4))) + "\">"
                               "<PARAM id=\"mix\" value=\"80\"/></SorvelState>");
    juce::MemoryBlock sparse;
    juce::AudioProcessor::copyXmlToBinary (*xml, sparse);
    ASSERT_TRUE (load (p, sparse, "Sparse").wasOk());

    SorvelAudioProcessor fresh;
    EXPECT_FLOAT_EQ (plainOf (p, "mix"), 80.0f);
    for (auto* id : { "loop", "smooth", "division", "lpOn", "lpFreq", "hpRes" })
        EXPECT_NEAR (plainOf (p, id), plainOf (fresh, id), 1.0e-5f * std::abs (plainOf (fresh, id))) << id;
    EXPECT_EQ (p.getShape (0), makePresetShape (0));
    EXPECT_EQ (p.getShape (1), makePresetShape (4));
    EXPECT_EQ (p.getShape (2), makePresetShape (0));
}

// A refused block changes nothing, tells the host nothing, records no step
// and keeps the name; the result says why in a sentence.
TEST (PresetLoad, RefusedBlocksChangeNothing)
{
    const auto good = pumpSound();
    const auto corpus = juce::File (sorvel::test::sourceFolder()).getChildFile ("tests/fuzz/corpus/state");

    auto withBadShape = juce::AudioProcessor::getXmlFromBinary (good.getData(), (int) good.getSize());
    withBadShape->setAttribute ("envLowPass", "0 0 0; 1 banana");

    std::vector<std::pair<std::string, juce::MemoryBlock>> cases;
    cases.push_back ({ "empty", {} });
    cases.push_back ({ "truncated", juce::MemoryBlock (good.getData(), good.getSize() / 2) });
    cases.push_back ({ "foreign root", [] {
                          juce::MemoryBlock b;
                          juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("OtherState"), b);
                          return b;
                      }() });
    {
        juce::MemoryBlock b;
        juce::AudioProcessor::copyXmlToBinary (*withBadShape, b);
        cases.push_back ({ "unreadable shape", b });
    }
    cases.push_back ({ "plain text", juce::MemoryBlock ("hello", 5) });
    for (auto* name : { "malformed_utf8", "nested_1000_unclosed", "nested_65", "instruction_in_content" })
    {
        juce::MemoryBlock b;
        ASSERT_TRUE (corpus.getChildFile (name).loadFileAsData (b)) << name;
        cases.push_back ({ name, b });
    }

    for (const auto& [name, block] : cases)
    {
        SCOPED_TRACE (name);
        SorvelAudioProcessor p;
        ASSERT_TRUE (load (p, good, "Kept").wasOk());
        setPlain (p, "mix", 64.0f);
        const auto before = p.getSound();
        const auto steps = p.getShapeHistory().getNumUndoSteps();
        const auto version = p.shapeVersion.load();

        HostLog host;
        p.addListener (&host);
        const auto result = load (p, block, "Bad");
        p.removeListener (&host);

        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().endsWith ("."));
        EXPECT_TRUE (host.events.empty());
        EXPECT_TRUE (p.getSound() == before);
        EXPECT_EQ (p.shapeVersion.load(), version);
        EXPECT_EQ (p.getShapeHistory().getNumUndoSteps(), steps);
        EXPECT_EQ (p.getPresetName(), "Kept");
        EXPECT_TRUE (p.isSoundChanged());
    }
}

// The preset's name, its mark and the window's size are saved with the
// instance; a reopened project shows them. A state saved before names shows
// "Init", marked changed unless it is a new instance's sound.
TEST (PresetLoad, NameMarkAndWindowSizeTravelWithTheState)
{
    struct Case
    {
        const char* name;
        bool touchAfterLoad;
    };
    for (const auto& c : { Case { "Pump 1/4", false }, Case { "Pumpe – Straße", true } })
    {
        SCOPED_TRACE (c.name);
        SorvelAudioProcessor source;
        ASSERT_TRUE (load (source, pumpSound(), juce::String::fromUTF8 (c.name)).wasOk());
        if (c.touchAfterLoad)
            setPlain (source, "smooth", 3.0f);
        source.setWindowSize (1111, 777);

        const auto block = saveState (source);
        SorvelAudioProcessor target;
        const auto version = target.presetVersion.load();
        target.setStateInformation (block.getData(), (int) block.getSize());

        EXPECT_EQ (target.getPresetName(), juce::String::fromUTF8 (c.name));
        EXPECT_EQ (target.isSoundChanged(), c.touchAfterLoad);
        EXPECT_EQ (target.getWindowSize(), juce::Rectangle<int> (1111, 777));
        EXPECT_GT (target.presetVersion.load(), version);
    }

    // A new instance's state as it was saved before presets had names, and
    // the corpus's older states (whose "default" has an older default's shapes).
    juce::MemoryBlock unnamedFresh;
    {
        SorvelAudioProcessor fresh;
        auto xml = juce::AudioProcessor::getXmlFromBinary (saveState (fresh).getData(), (int) saveState (fresh).getSize());
        xml->removeAttribute ("presetName");
        xml->removeAttribute ("presetChanged");
        juce::AudioProcessor::copyXmlToBinary (*xml, unnamedFresh);
    }
    const auto corpus = juce::File (sorvel::test::sourceFolder()).getChildFile ("tests/fuzz/corpus/state");
    for (const auto& [file, changed] : { std::pair { "", false }, std::pair { "default", true }, std::pair { "edited", true } })
    {
        SCOPED_TRACE (file);
        juce::MemoryBlock old;
        if (*file == 0)
            old = unnamedFresh;
        else
            ASSERT_TRUE (corpus.getChildFile (file).loadFileAsData (old));
        SorvelAudioProcessor target;
        setPlain (target, "mix", 10.0f);
        target.setWindowSize (1000, 640);
        target.setStateInformation (old.getData(), (int) old.getSize());
        EXPECT_EQ (target.getPresetName(), "Init");
        EXPECT_EQ (target.isSoundChanged(), changed);
        EXPECT_EQ (target.getWindowSize(), juce::Rectangle<int> (1000, 640)) << "a state without a size keeps it";
    }

    // A sound that came from Init saves no name (a new instance's state is
    // what it always was); one changed since, or loaded under a name, does.
    {
        SorvelAudioProcessor fresh;
        const auto saved = juce::AudioProcessor::getXmlFromBinary (saveState (fresh).getData(), (int) saveState (fresh).getSize());
        EXPECT_FALSE (saved->hasAttribute ("presetName"));
        EXPECT_FALSE (saved->hasAttribute ("presetChanged"));
    }

    // The block saved as a preset names that preset, unchanged.
    SorvelAudioProcessor p;
    setPlain (p, "mix", 20.0f);
    const auto forPreset = p.getStateForPreset ("Mine");
    const auto xml = juce::AudioProcessor::getXmlFromBinary (forPreset.getData(), (int) forPreset.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Mine");
    EXPECT_EQ (xml->getStringAttribute ("presetChanged"), "0");
}

// A user preset's place travels with the instance's state, in a property of
// its own written only for a user preset: a new instance's state and a
// factory preset's stay as they were, a preset file never names a place,
// and a state without the property (or with one that would lead outside the
// user folder) knows the name alone.
TEST (PresetLoad, AUserPresetsPlaceTravelsWithTheStateAndOlderStatesKnowTheNameAlone)
{
    const auto propertiesOf = [] (const juce::MemoryBlock& block) {
        return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    };

    struct Case
    {
        const char* label;
        const char* name;
        PresetIdentity identity;
        const char* savedPath; // nullptr: no presetFile property
    };
    const Case cases[] = {
        { "user in a category", "Pump", PresetIdentity::user ("Pump", "Lead"), "Lead/Pump.vstpreset" },
        { "user two folders deep", "Deep", PresetIdentity::user ("Deep", "Bass/Sub"), "Bass/Sub/Deep.vstpreset" },
        { "user at the top", "Pump", PresetIdentity::user ("Pump", ""), "Pump.vstpreset" },
        // Named like the factory's Init and playing a new instance's sound:
        // still the user's file, so the state names it.
        { "user named Init", "Init", PresetIdentity::user ("Init", ""), "Init.vstpreset" },
        { "factory", "Pump 1/4", PresetIdentity::factory(), nullptr },
        { "name alone", "Pump 1/4", PresetIdentity {}, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        SorvelAudioProcessor source;
        const auto sound = juce::String (c.name) == "Init" ? saveState (source) : pumpSound();
        ASSERT_TRUE (source.loadSound (sound.getData(), sound.getSize(), c.name, c.identity).wasOk());
        EXPECT_EQ (source.getPresetIdentity(), c.identity);

        const auto block = saveState (source);
        const auto xml = propertiesOf (block);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->hasAttribute ("presetFile"), c.savedPath != nullptr);
        if (c.savedPath != nullptr)
        {
            EXPECT_EQ (xml->getStringAttribute ("presetFile"), c.savedPath);
        }

        // The block for a preset file never names a place.
        EXPECT_FALSE (propertiesOf (source.getStateForPreset (c.name))->hasAttribute ("presetFile"));

        SorvelAudioProcessor target;
        target.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (target.getPresetName(), c.name);
        EXPECT_EQ (target.getPresetIdentity(), c.identity.isUser() ? c.identity : PresetIdentity {});
        EXPECT_FALSE (target.isSoundChanged());
    }

    // A new instance's state names no preset and no place (it is what it
    // was before places were kept), nor does one whose sound came from the
    // factory's Init unchanged.
    {
        SorvelAudioProcessor fresh, afterInit;
        const auto init = saveState (afterInit);
        ASSERT_TRUE (afterInit.loadSound (init.getData(), init.getSize(), "Init", PresetIdentity::factory()).wasOk());

        for (auto* p : { &fresh, &afterInit })
        {
            const auto xml = propertiesOf (saveState (*p));
            for (const auto* property : { "presetName", "presetChanged", "presetFile" })
                EXPECT_FALSE (xml->hasAttribute (property)) << property;
        }
    }

    // A place that would lead outside the user folder, or that no library
    // lists, is not taken: the name alone is known.
    for (const auto* path : { "../Outside.vstpreset", "/etc/Pump.vstpreset", "Lead/../../Pump.vstpreset", "Lead\\Pump.vstpreset",
                              "C:Pump.vstpreset", "Lead/.hidden.vstpreset", "a/b/c/d/Pump.vstpreset", "Lead/Pump.txt", "", ".vstpreset",
                              "Lead//Pump.vstpreset" })
    {
        SCOPED_TRACE (path);
        SorvelAudioProcessor source;
        ASSERT_TRUE (load (source, pumpSound(), "Pump").wasOk());
        auto xml = propertiesOf (saveState (source));
        xml->setAttribute ("presetFile", path);
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*xml, block);

        SorvelAudioProcessor target;
        target.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (target.getPresetName(), "Pump");
        EXPECT_EQ (target.getPresetIdentity(), PresetIdentity {});
    }

    // Renamed: the new name and place, the mark as it was; the whole origin
    // is one value that can be put back.
    SorvelAudioProcessor p;
    ASSERT_TRUE (p.loadSound (pumpSound().getData(), pumpSound().getSize(), "Pump", PresetIdentity::user ("Pump", "Lead")).wasOk());
    setPlain (p, "mix", 80.0f);
    const auto before = p.getPresetOrigin();
    p.setPresetName ("Punch", PresetIdentity::user ("Punch", "Lead"));
    EXPECT_EQ (p.getPresetIdentity().path, "Lead/Punch.vstpreset");
    EXPECT_TRUE (p.isSoundChanged());
    p.setPresetSaved ("Other", PresetIdentity::user ("Other", ""));
    EXPECT_FALSE (p.isSoundChanged());
    p.setPresetOrigin (before);
    EXPECT_EQ (p.getPresetName(), "Pump");
    EXPECT_EQ (p.getPresetIdentity(), PresetIdentity::user ("Pump", "Lead"));
    EXPECT_TRUE (p.isSoundChanged());
}

namespace
{
// Renders `blocks` blocks of a 20 Hz tone (loop on, host playing at 120 bpm,
// 48 kHz); before block `changeAt` `change` runs on this thread.
std::vector<float> renderAround (SorvelAudioProcessor& p, int blocks, int changeAt, const std::function<void()>& change)
{
    constexpr int blockSize = 256;
    constexpr double fs = 48000.0;
    FakePlayHead head;
    p.setPlayHead (&head);
    p.prepareToPlay (fs, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    std::vector<float> out;

    for (int b = 0; b < blocks; ++b)
    {
        if (b == changeAt)
            change();
        head.set (true, b * blockSize * 2.0 / fs, 120.0);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, (float) std::sin (2.0 * 3.141592653589793 * 20.0 * (b * blockSize + i + 7 * c) / fs));
        p.processBlock (buffer, midi);
        for (int i = 0; i < blockSize; ++i)
            out.push_back (buffer.getSample (0, i));
    }
    p.setPlayHead (nullptr);
    return out;
}
} // namespace

// A sound loaded while audio runs sounds exactly like the same moves made by
// hand at the same moment (so the glides and ramps apply as they do to hand
// moves, and no click of its own appears); with Smooth set, neither makes a
// one-sample step larger than 1.5 times the tone's own or 1 % of full scale.
TEST (PresetLoad, LoadingWhileAudioRunsSoundsLikeTheSameMovesByHand)
{
    const auto from = pumpSound (8.0f);
    SorvelAudioProcessor target;
    target.setStateInformation (from.getData(), (int) from.getSize());
    setPlain (target, "loop", 1.0f);
    setPlain (target, "division", 4.0f);
    setPlain (target, "lpFreq", 8000.0f);
    target.setShape (0, makePresetShape (1));
    target.setShape (1, makePresetShape (2));
    const auto to = saveState (target);

    SorvelAudioProcessor loaded, byHand;
    for (auto* p : { &loaded, &byHand })
    {
        p->setStateInformation (from.getData(), (int) from.getSize());
        setPlain (*p, "loop", 1.0f); // both loop, locked to the host
    }

    constexpr int blocks = 400, changeAt = 150;
    const auto a = renderAround (loaded, blocks, changeAt, [&] { ASSERT_TRUE (load (loaded, to, "To").wasOk()); });
    const auto b = renderAround (byHand, blocks, changeAt, [&] {
        for (auto* parameter : byHand.getParameters())
        {
            const auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter);
            if (withId->paramID != "retrigger")
                parameter->setValueNotifyingHost (target.valueTreeState.getParameter (withId->paramID)->getValue());
        }
        for (int lane = 0; lane < numEnvelopeLanes; ++lane)
            byHand.setShape (lane, target.getShape (lane));
    });

    ASSERT_EQ (a.size(), b.size());
    EXPECT_TRUE (a == b);

    float largest = 0.0f, tone = 0.0f;
    for (size_t n = (size_t) changeAt * 256; n < (size_t) (changeAt + 50) * 256; ++n)
    {
        largest = std::max (largest, std::abs (a[n] - a[n - 1]));
        const auto t0 = std::sin (2.0 * 3.141592653589793 * 20.0 * (double) n / 48000.0);
        const auto t1 = std::sin (2.0 * 3.141592653589793 * 20.0 * (double) (n - 1) / 48000.0);
        tone = std::max (tone, (float) std::abs (t0 - t1));
    }
    EXPECT_LE (largest, std::max (0.01f, 1.5f * tone));
}

namespace
{
// Everything an undo must give back: each parameter's value as the host has
// it and as the audio thread reads it, the shapes, the preset's name and mark.
struct Everything
{
    std::vector<float> hostValues, audioValues;
    std::vector<std::string> shapes;
    juce::String name;
    PresetIdentity identity;
    bool changed;

    explicit Everything (SorvelAudioProcessor& p)
        : name (p.getPresetName()), identity (p.getPresetIdentity()), changed (p.isSoundChanged())
    {
        for (auto* parameter : p.getParameters())
        {
            const auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter);
            hostValues.push_back (parameter->getValue());
            audioValues.push_back (p.valueTreeState.getRawParameterValue (withId->paramID)->load());
        }
        for (int lane = 0; lane < numEnvelopeLanes; ++lane)
            shapes.push_back (toText (p.getShape (lane)));
    }

    void expectSameAs (const Everything& other) const
    {
        ASSERT_EQ (hostValues.size(), other.hostValues.size());
        for (size_t k = 0; k < hostValues.size(); ++k)
        {
            EXPECT_EQ (audioValues[k], other.audioValues[k]) << "parameter " << k << ": exactly what the audio thread read";
            EXPECT_NEAR (hostValues[k], other.hostValues[k], 1.0e-6f) << "parameter " << k;
        }
        EXPECT_EQ (shapes, other.shapes);
        EXPECT_EQ (name, other.name);
        EXPECT_EQ (identity, other.identity);
        EXPECT_EQ (changed, other.changed);
    }
};

juce::Result loadFactory (SorvelAudioProcessor& p, int index)
{
    return p.loadSound (FactoryPresets::state (index).getData(), FactoryPresets::state (index).getSize(),
                        FactoryPresets::info (index).name, PresetIdentity::factory());
}
} // namespace

// From every factory preset, as loaded and with a knob and a shape changed
// since, one undo of loading the next one gives back everything as it was,
// and one redo everything as the load left it; a load of the same sound as
// another preset (another name, or the same name in another category) is a
// step of its own that gives the preset back.
TEST (PresetLoad, OneUndoGivesBackTheWholeSoundWithItsNamePlaceAndMark)
{
    const auto count = FactoryPresets::count();
    ASSERT_GE (count, 2);

    for (int from = 0; from < count; ++from)
    {
        for (const bool touched : { false, true })
        {
            const auto to = (from + 1) % count;
            SCOPED_TRACE (FactoryPresets::info (from).name + " to " + FactoryPresets::info (to).name
                          + (touched ? ", changed" : ""));
            SorvelAudioProcessor p;
            ASSERT_TRUE (loadFactory (p, from).wasOk());
            if (touched)
            {
                setPlain (p, "lpFreq", 1234.5f);
                p.getShapeHistory().perform (2, p.getShape (2), makePresetShape (7));
            }
            const Everything before (p);
            EXPECT_EQ (before.changed, touched);

            ASSERT_TRUE (loadFactory (p, to).wasOk());
            const Everything loaded (p);
            EXPECT_EQ (loaded.name, FactoryPresets::info (to).name);
            EXPECT_FALSE (loaded.changed);

            EXPECT_EQ (p.getShapeHistory().undo(), ShapeHistory::everyLane);
            Everything (p).expectSameAs (before);
            EXPECT_EQ (p.getShapeHistory().redo(), ShapeHistory::everyLane);
            Everything (p).expectSameAs (loaded);
        }
    }

    SorvelAudioProcessor p;
    const auto pump = pumpSound();
    const auto bass = PresetIdentity::user ("Pump", "Bass"), lead = PresetIdentity::user ("Pump", "Lead");
    const auto loadAs = [&] (const char* name, const PresetIdentity& identity) {
        return p.loadSound (pump.getData(), pump.getSize(), name, identity).wasOk();
    };
    ASSERT_TRUE (loadAs ("Pump", bass));
    ASSERT_TRUE (loadAs ("Pump", lead));
    ASSERT_TRUE (loadAs ("Pump copy", PresetIdentity::user ("Pump copy", "")));
    ASSERT_TRUE (loadAs ("Pump copy", PresetIdentity::user ("Pump copy", ""))); // the same again: no step
    EXPECT_EQ (p.getShapeHistory().getNumUndoSteps(), 3);
    EXPECT_EQ (p.getShapeHistory().undo(), ShapeHistory::everyLane);
    EXPECT_EQ (p.getPresetName(), "Pump");
    EXPECT_EQ (p.getPresetIdentity(), lead);
    EXPECT_EQ (p.getShapeHistory().undo(), ShapeHistory::everyLane);
    EXPECT_EQ (p.getPresetIdentity(), bass);
    EXPECT_FALSE (p.isSoundChanged());
    EXPECT_EQ (p.getShapeHistory().redo(), ShapeHistory::everyLane);
    EXPECT_EQ (p.getPresetIdentity(), lead);
}

// Sounds set as a host's automation sets them (any normalised value, which a
// skewed range may not give back exactly through its plain value): after a
// load and one undo between two blocks, the output is the same, sample for
// sample, as with no load at all; so is the output after the undo alone.
TEST (PresetLoad, AfterOneUndoTheOutputIsExactlyTheSoundBeforeTheLoad)
{
    const auto target = FactoryPresets::indexOf ("Pump 1/8");
    ASSERT_GE (target, 0);
    constexpr int blocks = 24, changeAt = 8;

    for (int trial = 0; trial < 40; ++trial)
    {
        SCOPED_TRACE (trial);
        SorvelAudioProcessor undone, untouched;
        for (auto* p : { &undone, &untouched })
        {
            juce::Random same (trial);
            for (auto* parameter : p->getParameters())
                if (dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter)->paramID != "retrigger")
                    parameter->setValueNotifyingHost (same.nextFloat());
            for (auto* id : { "volOn", "lpOn", "hpOn", "loop" })
                setPlain (*p, id, 1.0f); // every lane heard, locked to the host
            for (int lane = 0; lane < numEnvelopeLanes; ++lane)
                p->setShape (lane, makePresetShape (same.nextInt (numShapePresets)));
        }

        const auto a = renderAround (undone, blocks, changeAt, [&] {
            ASSERT_TRUE (loadFactory (undone, target).wasOk());
            ASSERT_EQ (undone.getShapeHistory().undo(), ShapeHistory::everyLane);
        });
        const auto b = renderAround (untouched, blocks, changeAt, [] {});
        ASSERT_EQ (a.size(), b.size());
        EXPECT_TRUE (a == b);

        // From the start again: the restored sound, not only its glides.
        const auto c = renderAround (undone, blocks, -1, [] {});
        const auto d = renderAround (untouched, blocks, -1, [] {});
        EXPECT_TRUE (c == d);
    }
}

// The audio thread runs flat out while the message thread loads one sound
// after another: not one allocation or lock on the audio thread.
TEST (PresetLoad, LoadingWhileAudioRunsNeitherAllocatesNorLocksOnTheAudioThread)
{
    const juce::MemoryBlock sounds[] = { pumpSound (3.0f), saveState (*std::make_unique<SorvelAudioProcessor>()) };

    SorvelAudioProcessor p;
    FakePlayHead head;
    head.set (true, 0.0, 128.0);
    p.setPlayHead (&head);
    constexpr int blockSize = 128;
    p.prepareToPlay (44100.0, blockSize);

    std::atomic<bool> stop { false };
    std::atomic<long> blocks { 0 };
    realtime::resetCounts();

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        juce::Random random (3);
        realtime::WatchThisThread watch;
        while (! stop.load())
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
            p.processBlock (buffer, midi);
            blocks.fetch_add (1);
        }
    });

    for (int i = 0; i < 300; ++i)
    {
        ASSERT_TRUE (load (p, sounds[i % 2], i % 2 ? "Init" : "Pump").wasOk());
        // Let the audio thread run a few blocks between loads.
        const auto target = blocks.load() + 3;
        const auto deadline = juce::Time::getMillisecondCounter() + 10000;
        while (blocks.load() < target && juce::Time::getMillisecondCounter() < deadline)
            std::this_thread::yield();
    }

    stop = true;
    audio.join();
    EXPECT_GT (blocks.load(), 600);
    EXPECT_EQ (realtime::allocationsSeen(), 0);
    EXPECT_EQ (realtime::locksSeen(), 0);
}

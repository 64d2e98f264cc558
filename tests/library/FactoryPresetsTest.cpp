// The sounds that come with the plug-in: ordinary state blocks that the
// processor's own restore takes, Init being a new instance, all of them
// different from one another.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "FactoryPresets.h"
#include "FakePlayHead.h"
#include "PresetFile.h"
#include "ProcessorState.h"
#include "SegmentKindsText.h"
#include "ShapePresets.h"
#include "ShapeText.h"
#include "SorvelAudioProcessor.h"

namespace
{
// A state's XML text, for messages that show where two states differ.
juce::String textOf (const juce::MemoryBlock& block)
{
    const auto xml = xmlOf (block);
    return xml != nullptr ? xml->toString (juce::XmlElement::TextFormat().singleLine()) : juce::String ("(no state)");
}

TEST (FactoryPresets, AtLeastSixteenNamedSoundsGroupedByCategory)
{
    ASSERT_GE (FactoryPresets::count(), 16);

    std::set<juce::String> names, finishedCategories;
    juce::String category;

    for (int i = 0; i < FactoryPresets::count(); ++i)
    {
        const auto info = FactoryPresets::info (i);
        EXPECT_TRUE (info.name.isNotEmpty());
        EXPECT_TRUE (info.category.isNotEmpty());
        EXPECT_TRUE (names.insert (info.name).second) << "twice: " << info.name;
        EXPECT_EQ (FactoryPresets::indexOf (info.name), i);

        // Each category's presets stand together.
        if (info.category != category)
        {
            EXPECT_TRUE (finishedCategories.insert (category).second || category.isEmpty());
            EXPECT_EQ (finishedCategories.count (info.category), 0u) << info.category << " is split";
            category = info.category;
        }

        EXPECT_TRUE (PresetFile::checkState (FactoryPresets::state (i)).isEmpty()) << info.name;
    }

    EXPECT_EQ (FactoryPresets::info (FactoryPresets::initIndex()).name, "Init");
    EXPECT_EQ (FactoryPresets::indexOf ("No such sound"), -1);
    EXPECT_TRUE (FactoryPresets::state (-1).isEmpty());
    EXPECT_TRUE (FactoryPresets::state (FactoryPresets::count()).isEmpty());
}

TEST (FactoryPresets, InitIsTheSoundOfANewInstance)
{
    SorvelAudioProcessor fresh;

    // Byte for byte what a new instance saves.
    EXPECT_EQ (textOf (FactoryPresets::state (FactoryPresets::initIndex())), textOf (saveState (fresh)));
    EXPECT_EQ (FactoryPresets::state (FactoryPresets::initIndex()), saveState (fresh));

    // And given to an instance, it makes that instance one that the new
    // instance's own state would have made.
    SorvelAudioProcessor restoredFresh;
    for (auto* parameter : restoredFresh.getParameters())
        parameter->setValueNotifyingHost (0.3f);
    restore (restoredFresh, saveState (fresh));

    // An instance whose every part was changed, then given Init.
    SorvelAudioProcessor changed;
    for (auto* parameter : changed.getParameters())
        parameter->setValueNotifyingHost (1.0f - parameter->getValue() * 0.5f);
    for (int lane = 0; lane < 3; ++lane)
        changed.setShape (lane, makePresetShape (6 + lane));
    ASSERT_NE (saveState (changed), saveState (fresh));

    restore (changed, FactoryPresets::state (FactoryPresets::initIndex()));
    EXPECT_EQ (textOf (saveState (changed)), textOf (saveState (restoredFresh)));
}

TEST (FactoryPresets, EveryPresetRestoresAllItsParametersAndShapes)
{
    for (int i = 0; i < FactoryPresets::count(); ++i)
    {
        SCOPED_TRACE (FactoryPresets::info (i).name);
        const auto preset = FactoryPresets::state (i);
        const auto xml = xmlOf (preset);
        ASSERT_NE (xml, nullptr);

        // Start from other shapes than any preset uses, so that each lane
        // is seen to change.
        SorvelAudioProcessor processor;
        for (int lane = 0; lane < 3; ++lane)
            processor.setShape (lane, makePresetShape (8));
        restore (processor, preset);

        int parameters = 0;
        for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
        {
            const auto id = param->getStringAttribute ("id");
            const auto* raw = processor.valueTreeState.getRawParameterValue (id);
            ASSERT_NE (raw, nullptr) << id;
            // The framework keeps a value through its normalised range.
            const auto value = (float) param->getDoubleAttribute ("value");
            EXPECT_NEAR (raw->load(), value, juce::jmax (1.0e-5f, std::abs (value) * 1.0e-6f)) << id;
            ++parameters;
        }
        EXPECT_EQ (parameters, 15);

        // Each lane's points in the three-field form, its kinds (where some
        // segment is not a curve) beside them.
        for (int lane = 0; lane < 3; ++lane)
        {
            const auto shape = processor.getShape (lane);
            const auto text = xml->getStringAttribute (SorvelAudioProcessor::shapePropertyName (lane));
            EXPECT_EQ (juce::String (toPointsText (shape)), text) << "lane " << lane;
            EXPECT_EQ (xml->getStringAttribute (SorvelAudioProcessor::kindsPropertyName (lane)), juce::String (toKindsText (shape)))
                << "lane " << lane;
        }
    }
}

TEST (FactoryPresets, TheSegmentsSoundsEachShowKindsInOneSegmentOrAFew)
{
    // Each of them has a lane of at most five points with some segment of
    // another kind than curve, and the kinds together show all but curve.
    std::set<SegmentKind> shown;
    int sounds = 0;

    for (int i = 0; i < FactoryPresets::count(); ++i)
    {
        if (FactoryPresets::info (i).category != "Segments")
            continue;

        SCOPED_TRACE (FactoryPresets::info (i).name);
        ++sounds;
        SorvelAudioProcessor processor;
        restore (processor, FactoryPresets::state (i));
        bool hasKinds = false;

        for (int lane = 0; lane < 3; ++lane)
        {
            const auto shape = processor.getShape (lane);

            for (int k = 0; k < shape.getNumPoints() - 1; ++k)
                if (shape.getPoint (k).kind != SegmentKind::curve)
                {
                    hasKinds = true;
                    shown.insert (shape.getPoint (k).kind);
                    EXPECT_LE (shape.getNumPoints(), 5);
                }
        }

        EXPECT_TRUE (hasKinds);
    }

    EXPECT_GE (sounds, 6);
    EXPECT_EQ (shown.size(), 6u);
}

// A drum loop and a sustained chord at once: a kick on every beat over an
// A minor seventh chord, 4 bars at 120 bpm and 48 kHz.
std::vector<float> drumsAndChord (int numSamples, double sampleRate)
{
    std::vector<float> audio ((size_t) numSamples);
    const double chord[] = { 220.0, 261.63, 329.63, 392.0 };
    const auto beat = (int) (sampleRate * 0.5);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto t = i / sampleRate;
        double value = 0.0;
        for (auto hz : chord)
            value += 0.08 * std::sin (2.0 * juce::MathConstants<double>::pi * hz * t);

        const auto sinceKick = (i % beat) / sampleRate;
        value += 0.5 * std::exp (-sinceKick * 25.0) * std::sin (2.0 * juce::MathConstants<double>::pi * (50.0 + 80.0 * std::exp (-sinceKick * 40.0)) * sinceKick);

        audio[(size_t) i] = (float) value;
    }

    return audio;
}

// The output's loudness in slices of 1/64 bar, the sound's outline in time.
std::vector<float> loudnessOutline (const juce::AudioBuffer<float>& audio, int slice)
{
    std::vector<float> outline;
    for (int start = 0; start + slice <= audio.getNumSamples(); start += slice)
        outline.push_back (audio.getRMSLevel (0, start, slice));
    return outline;
}

TEST (FactoryPresets, EveryPresetRendersAndEachSoundsDifferent)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int length = 4 * 4 * 24000; // 4 bars at 120 bpm
    const auto input = drumsAndChord (length, sampleRate);

    std::vector<std::vector<float>> outlines;
    ASSERT_LT (juce::FloatVectorOperations::findMaximum (input.data(), length), 0.89f);
    ASSERT_GT (juce::FloatVectorOperations::findMinimum (input.data(), length), -0.89f);

    for (int i = 0; i < FactoryPresets::count(); ++i)
    {
        SCOPED_TRACE (FactoryPresets::info (i).name);

        SorvelAudioProcessor processor;
        restore (processor, FactoryPresets::state (i));
        FakePlayHead head;
        processor.setPlayHead (&head);
        processor.prepareToPlay (sampleRate, blockSize);

        // The audio in two channels of our own: the framework's own buffer
        // storage trips a false use-after-free warning in some builds.
        auto left = input, right = input;
        float* channels[] = { left.data(), right.data() };
        juce::AudioBuffer<float> audio (channels, 2, length);
        juce::MidiBuffer midi;

        for (int start = 0; start < length; start += blockSize)
        {
            head.set (true, start / 24000.0, 120.0);
            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, start, juce::jmin (blockSize, length - start));
            processor.processBlock (block, midi);
        }

        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < length; ++s)
                ASSERT_TRUE (std::isfinite (audio.getSample (c, s))) << "sample " << s;

        // Something is heard, and no resonance pushes the input, which
        // peaks below -1 dBFS, past full scale.
        EXPECT_GT (audio.getRMSLevel (0, 0, length), 0.01f);
        EXPECT_LT (audio.getMagnitude (0, 0, length), 1.0f);

        outlines.push_back (loudnessOutline (audio, 24000 * 4 / 64));
    }

    // Every two presets differ clearly somewhere in their outlines.
    for (size_t a = 0; a < outlines.size(); ++a)
        for (size_t b = a + 1; b < outlines.size(); ++b)
        {
            float largest = 0.0f;
            for (size_t k = 0; k < outlines[a].size(); ++k)
                largest = juce::jmax (largest, std::abs (outlines[a][k] - outlines[b][k]));

            EXPECT_GT (largest, 0.01f) << FactoryPresets::info ((int) a).name << " sounds like " << FactoryPresets::info ((int) b).name;
        }
}
} // namespace

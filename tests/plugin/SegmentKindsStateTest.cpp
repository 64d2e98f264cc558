// The segments' kinds in the saved state: kept beside the three-field points,
// written only where some segment is not a curve, ignored whole when they do
// not fit.
#include <gtest/gtest.h>

#include <string>

#include "ProcessorState.h"
#include "ResampleTable.h"
#include "SegmentKindsText.h"
#include "ShapePresets.h"
#include "ShapeText.h"
#include "SorvelAudioProcessor.h"

namespace
{
// Builds the expected table straight from a shape with resampleTable, without a processor, so it
// can be compared with what a processor holds after a restore.
std::vector<float> tableOf (const EnvelopeShape& shape)
{
    // Allocated on the heap, which keeps the whole table off the stack.
    const auto table = std::make_unique<ShapeTable>();
    resampleTable (*table, shape);
    std::vector<float> entries;
    for (int j = 0; j < ShapeTable::size; ++j)
        entries.push_back (table->get (j));
    return entries;
}

// Reads the table the processor's engine holds for the lane. A restore that set the shape but left
// an old table behind would pass the getShape checks and fail here.
std::vector<float> tableOf (const SorvelAudioProcessor& p, int lane)
{
    std::vector<float> entries;
    for (int j = 0; j < ShapeTable::size; ++j)
        entries.push_back (p.engine.tables[(size_t) lane].get (j));
    return entries;
}

// Takes the shape by value, so the caller's copy keeps its kinds. Positions and bends stay, and
// the last point is reset too.
EnvelopeShape withoutKinds (EnvelopeShape shape)
{
    for (int i = 0; i < shape.getNumPoints(); ++i)
        shape.setPointKind (i, SegmentKind::curve);
    return shape;
}

// Volume: a pulse gate and an S-curve; Low Pass: stairs; High Pass: curves only.
EnvelopeShape volumeShape()
{
    return EnvelopeShape ({ { 0.0f, 1.0f, 0.0f, SegmentKind::pulse }, { 0.5f, 0.0f, 0.4f, SegmentKind::sCurve },
                            { 1.0f, 1.0f, 0.0f } });
}

// The last point has a kind although no segment starts there, so the tests also show that its kind
// is saved and restored.
EnvelopeShape lowPassShape()
{
    return EnvelopeShape ({ { 0.0f, 0.1f, 0.0f, SegmentKind::stairs }, { 0.75f, 0.9f, -0.3f }, { 1.0f, 0.2f, 0.0f, SegmentKind::sine } });
}

void setKindShapes (SorvelAudioProcessor& p)
{
    p.setShape (0, volumeShape());
    p.setShape (1, lowPassShape());
    p.setShape (2, makePresetShape (9));
}
} // namespace

TEST (SegmentKindsState, CurveOnlyStatesHaveNoKindsAndComeBackByteForByte)
{
    SorvelAudioProcessor fresh;
    const auto freshBlock = saveState (fresh);
    // Searches the whole XML text, so a kinds attribute on any lane would fail the test.
    EXPECT_FALSE (xmlOf (freshBlock)->toString().contains ("Kinds"));

    SorvelAudioProcessor edited;
    edited.setShape (0, makePresetShape (3));
    edited.setShape (2, makePresetShape (8));
    const auto block = saveState (edited);
    EXPECT_FALSE (xmlOf (block)->toString().contains ("Kinds"));

    // Covers both an untouched processor and one with edited lanes. Each block goes through a new
    // target, so nothing carries over from the other.
    for (const auto* saved : { &freshBlock, &block })
    {
        SorvelAudioProcessor target;
        restore (target, *saved);
        EXPECT_EQ (saveState (target), *saved);
    }
}

TEST (SegmentKindsState, KindsGoBesideThePointsAndRoundTrip)
{
    SorvelAudioProcessor source;
    setKindShapes (source);
    const auto block = saveState (source);
    const auto xml = xmlOf (block);
    ASSERT_NE (xml, nullptr);

    // The points keep the three-field form; the kinds are one number per point.
    EXPECT_EQ (xml->getStringAttribute ("envVolume"), "0,1000000,0;500000,0,400000;1000000,1000000,0");
    // One number for each point in order: pulse is 4, sCurve is 2, and the last point, given no
    // kind, is 0.
    EXPECT_EQ (xml->getStringAttribute ("envVolumeKinds"), "4,2,0");
    // Values are stored as millionths: 0.75 becomes 750000 and the bend of -0.3 becomes -300000.
    EXPECT_EQ (xml->getStringAttribute ("envLowPass"), "0,100000,0;750000,900000,-300000;1000000,200000,0");
    EXPECT_EQ (xml->getStringAttribute ("envLowPassKinds"), "3,0,6");
    EXPECT_FALSE (xml->hasAttribute ("envHighPassKinds"));

    SorvelAudioProcessor target;
    restore (target, block);

    for (int lane = 0; lane < numEnvelopeLanes; ++lane)
    {
        EXPECT_EQ (target.getShape (lane), source.getShape (lane)) << lane;
        EXPECT_EQ (tableOf (target, lane), tableOf (source, lane)) << lane;
    }

    EXPECT_EQ (target.getShape (0).getPoint (0).kind, SegmentKind::pulse);
    EXPECT_EQ (saveState (target), block);

    // A preset made from the state loads the kinds too.
    SorvelAudioProcessor presetTarget;
    // Presets are loaded through loadSound, so this path is checked separately from the restore
    // above.
    const auto preset = source.getStateForPreset ("Kinds");
    ASSERT_TRUE (presetTarget.loadSound (preset.getData(), preset.getSize(), "Kinds").wasOk());
    EXPECT_EQ (presetTarget.getShape (0), volumeShape());
    EXPECT_EQ (presetTarget.getShape (1), lowPassShape());
}

TEST (SegmentKindsState, WithoutTheKindsPropertyThePlainPointsPlay)
{
    SorvelAudioProcessor source;
    setKindShapes (source);
    auto xml = xmlOf (saveState (source));
    // Only the Volume lane loses its kinds. Low Pass keeps its own, which shows below that the
    // lanes are read independently.
    xml->removeAttribute ("envVolumeKinds");

    SorvelAudioProcessor target;
    restore (target, wrap (*xml));

    EXPECT_EQ (target.getShape (0), withoutKinds (volumeShape()));
    EXPECT_EQ (tableOf (target, 0), tableOf (withoutKinds (volumeShape())));
    EXPECT_EQ (target.getShape (1), lowPassShape());

    // Saved again, the lane has no kinds to write.
    EXPECT_FALSE (xmlOf (saveState (target))->hasAttribute ("envVolumeKinds"));
}

TEST (SegmentKindsState, KindsThatDoNotFitAreIgnoredWhole)
{
    SorvelAudioProcessor source;
    setKindShapes (source);
    const auto saved = xmlOf (saveState (source));

    // The fitting text for these three points is "4,2,0". The variants have a wrong count, empty
    // fields, numbers out of range, signs, spaces, leading zeros, other separators, foreign
    // characters or excessive length. "4,2,00" fails although its last field would still count as
    // zero.
    const std::string damaged[] = {
        "",           "4,2",       "4,2,0,0",     "4,2,0,",      ",4,2,0",     "4,,2,0",     "7,2,0",
        "4,2,9",      "a,2,0",     "+4,2,0",      "-4,2,0",      "4,-2,0",     " 4,2,0",     "4, 2,0",
        "4,2,0 ",     "04,2,0",    "4,2,00",      "4;2;0",       "4.0,2,0",    "4,2,0\n",    "\xc3\xa4,2,0",
        std::string (100000, '4'), "4,2," + std::string (50000, '0'),
    };

    for (const auto& kinds : damaged)
    {
        // Cuts the label to 20 characters so the very long entries don't flood a failure message.
        SCOPED_TRACE ("\"" + kinds.substr (0, 20) + "\"");
        auto xml = std::make_unique<juce::XmlElement> (*saved);
        xml->setAttribute ("envVolumeKinds", juce::String::fromUTF8 (kinds.data(), (int) kinds.size()));

        SorvelAudioProcessor target;
        restore (target, wrap (*xml));
        // In "4,2,9" the first two numbers fit, yet neither is applied: a single bad field
        // discards the lane's whole list.
        EXPECT_EQ (target.getShape (0), withoutKinds (volumeShape()));
        EXPECT_EQ (tableOf (target, 0), tableOf (withoutKinds (volumeShape())));
        EXPECT_EQ (target.getShape (1), lowPassShape()); // the other lanes keep theirs

        // The dsp reader agrees on its own.
        auto shape = withoutKinds (volumeShape());
        // The shape starts with curves only, so a reader that set the first kinds before meeting
        // the bad one would be caught by the comparison that follows.
        EXPECT_FALSE (applyKindsText (shape, kinds));
        EXPECT_EQ (shape, withoutKinds (volumeShape()));
    }

    // Kinds without readable points leave the lane as it was.
    auto xml = std::make_unique<juce::XmlElement> (*saved);
    // The attribute envLowPassKinds is still there and valid, but has no points to apply to.
    xml->setAttribute ("envLowPass", "garbage");
    SorvelAudioProcessor target;
    // Gives the lane a known shape before the restore, so that keeping it can be told apart from
    // loading the saved one.
    target.setShape (1, makePresetShape (7));
    restore (target, wrap (*xml));
    EXPECT_EQ (target.getShape (1), makePresetShape (7));
    EXPECT_EQ (target.getShape (0), volumeShape());
}

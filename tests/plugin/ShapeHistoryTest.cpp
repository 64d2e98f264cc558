// The processor's shape history on its own: steps across lanes and whole
// sounds, what a new step does to the steps that were undone, and how many
// steps are kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FactoryPresets.h"
#include "ShapePresets.h"
#include "ShapeText.h"
#include "SorvelAudioProcessor.h"

namespace
{
// A shape of `points` points that differs for every `seed`.
EnvelopeShape bigShape (int points, int seed)
{
    std::vector<EnvelopePoint> list;
    for (int i = 0; i < points; ++i)
        list.push_back ({ (float) i / (float) (points - 1), (float) ((i * 7 + seed) % 100) / 100.0f, 0.0f });
    return EnvelopeShape (std::move (list));
}
} // namespace

TEST (ShapeHistory, StepsAcrossLanesUndoAndRedoInOrder)
{
    SorvelAudioProcessor p;
    auto& history = p.getShapeHistory();
    EXPECT_FALSE (history.canUndo());
    EXPECT_EQ (history.undo(), -1);
    EXPECT_EQ (history.redo(), -1);

    EXPECT_TRUE (history.perform (1, p.getShape (1), makePresetShape (5)));
    EXPECT_TRUE (history.perform (2, p.getShape (2), makePresetShape (6)));
    EXPECT_FALSE (history.perform (2, p.getShape (2), makePresetShape (6))); // no change, no step
    EXPECT_EQ (toText (p.getShape (2)), toText (makePresetShape (6)));

    EXPECT_EQ (history.undo(), 2);
    EXPECT_EQ (toText (p.getShape (2)), toText (makePresetShape (0)));
    EXPECT_EQ (history.undo(), 1);
    EXPECT_EQ (toText (p.getShape (1)), toText (makePresetShape (0)));
    EXPECT_EQ (history.redo(), 1);
    EXPECT_EQ (toText (p.getShape (1)), toText (makePresetShape (5)));

    // A new step drops what was undone.
    EXPECT_TRUE (history.canRedo());
    EXPECT_TRUE (history.perform (0, p.getShape (0), makePresetShape (9)));
    EXPECT_FALSE (history.canRedo());
    EXPECT_EQ (history.getNumUndoSteps(), 2);

    // A change already applied is recorded without being sent again.
    const auto before = p.getShape (0);
    p.setShape (0, makePresetShape (10));
    const auto version = p.shapeVersion.load();
    EXPECT_TRUE (history.recordApplied (0, before, p.getShape (0)));
    EXPECT_EQ (p.shapeVersion.load(), version);
    EXPECT_EQ (history.undo(), 0);
    EXPECT_EQ (toText (p.getShape (0)), toText (makePresetShape (9)));
}

// A preset loaded between edits of the shapes and a knob: each step is taken
// back in turn, the load with the knob as it was before the load, and
// brought again in order.
TEST (ShapeHistory, APresetLoadIsOneStepAmongTheEdits)
{
    SorvelAudioProcessor p;
    auto& history = p.getShapeHistory();
    auto* smooth = p.valueTreeState.getParameter ("smooth");
    const auto pump = FactoryPresets::indexOf ("Pump 1/8");
    ASSERT_GE (pump, 0);

    ASSERT_TRUE (history.perform (1, p.getShape (1), makePresetShape (4)));
    smooth->setValueNotifyingHost (0.9f);
    const auto beforeLoad = p.getSound();
    ASSERT_TRUE (p.loadSound (FactoryPresets::state (pump).getData(), FactoryPresets::state (pump).getSize(), "Pump 1/8").wasOk());
    const auto loaded = p.getSound();
    ASSERT_TRUE (history.perform (0, p.getShape (0), makePresetShape (8)));
    EXPECT_EQ (history.getNumUndoSteps(), 3);

    EXPECT_EQ (history.undo(), 0);
    EXPECT_TRUE (p.getSound() == loaded);
    EXPECT_FALSE (p.isSoundChanged());
    EXPECT_EQ (history.undo(), ShapeHistory::everyLane);
    EXPECT_TRUE (p.getSound() == beforeLoad);
    EXPECT_EQ (p.getPresetName(), "Init");
    EXPECT_EQ (history.undo(), 1);
    EXPECT_EQ (p.getShape (1), makePresetShape (0));
    EXPECT_NEAR (smooth->getValue(), 0.9f, 1.0e-6f) << "the knob's own move is the host's to undo";
    EXPECT_FALSE (history.canUndo());

    EXPECT_EQ (history.redo(), 1);
    EXPECT_EQ (history.redo(), ShapeHistory::everyLane);
    EXPECT_TRUE (p.getSound() == loaded);
    EXPECT_EQ (p.getPresetName(), "Pump 1/8");
    EXPECT_EQ (history.redo(), 0);
    EXPECT_EQ (p.getShape (0), makePresetShape (8));
    EXPECT_TRUE (p.isSoundChanged());
}

TEST (ShapeHistory, KeepsAHundredStepsOfLargeShapes)
{
    SorvelAudioProcessor p;
    auto& history = p.getShapeHistory();
    std::vector<std::string> texts { toText (p.getShape (0)) };

    // 120 steps of 5000-point shapes: far more than the size the history
    // keeps, so only its guaranteed minimum of steps is left.
    for (int i = 0; i < 120; ++i)
    {
        ASSERT_TRUE (history.perform (0, p.getShape (0), bigShape (5000, i)));
        texts.push_back (toText (p.getShape (0)));
    }

    EXPECT_GE (history.getNumUndoSteps(), ShapeHistory::minimumSteps);
    EXPECT_GE (ShapeHistory::minimumSteps, 100);

    for (int i = 0; i < 100; ++i)
    {
        ASSERT_EQ (history.undo(), 0) << i;
        EXPECT_EQ (toText (p.getShape (0)), texts[texts.size() - 2 - (size_t) i]) << i;
    }
}

#pragma once

#include <atomic>
#include <functional>

#include <juce_data_structures/juce_data_structures.h>

#include "EnvelopeShape.h"

// The undo history of the lanes' shapes: one step per change made in the
// window (a whole drag, a double-click, a preset, a paste, a tool), across
// all lanes, kept for as long as the plug-in instance lives. Undoing or
// redoing a step hands the stored shape to the processor like any edit.
// Parameters are not recorded here: hosts keep their own undo for those.
//
// Message thread only, except clearFromAnyThread().
class ShapeHistory
{
public:
    // Hands a shape to the processor (setShape).
    using ApplyShape = std::function<void (int lane, const EnvelopeShape& shape)>;

    // At least this many steps are kept, however large the shapes.
    static constexpr int minimumSteps = 100;

    explicit ShapeHistory (ApplyShape applyToUse);
    ~ShapeHistory();

    // Replaces the lane's shape `before` by `after` as one step. Returns false,
    // recording and sending nothing, when the two are the same.
    bool perform (int lane, const EnvelopeShape& before, const EnvelopeShape& after);

    // Records as one step a change the processor already has (a drag, whose
    // every step was sent as it happened). Returns false when nothing changed.
    bool recordApplied (int lane, const EnvelopeShape& before, const EnvelopeShape& after);

    bool canUndo();
    bool canRedo();

    // Take back, or bring back, one step. Each returns the lane whose shape it
    // changed, or -1 when there was nothing to do.
    int undo();
    int redo();

    // Forgets every step: a shape that arrives from elsewhere (a restored
    // state) starts a new history, so an undo can never bring back a shape
    // from before it.
    void clear();

    // The same, callable from whatever thread the host restores a state on:
    // the history is dropped there and then on the message thread, or before
    // its next use.
    void clearFromAnyThread();

    int getNumUndoSteps();

private:
    class Step;

    void dropIfStale();
    bool add (int lane, const EnvelopeShape& before, const EnvelopeShape& after, bool alreadyApplied);

    ApplyShape apply;
    juce::UndoManager manager;
    int lastLane = -1;
    std::atomic<bool> stale { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShapeHistory)
};

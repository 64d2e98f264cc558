#pragma once

#include <atomic>
#include <functional>

#include <juce_data_structures/juce_data_structures.h>

#include "EnvelopeLane.h"
#include "EnvelopeShape.h"
#include "PresetOrigin.h"
#include "Sound.h"

// The undo history of the window's edits: one step per change made there (a
// whole drag, a double-click, a shape preset, a paste, a tool, a preset
// loaded), across all lanes, kept for as long as the plug-in instance lives.
// Undoing or redoing a step hands the stored shape to the processor like any
// edit. Parameters are recorded only as part of a whole sound (a preset
// loaded): the knobs' own moves are the host's to undo.
//
// Message thread only, except clearFromAnyThread().
class ShapeHistory
{
public:
    // Hands a shape to the processor (setShape).
    using ApplyShape = std::function<void (int lane, const EnvelopeShape& shape)>;

    // Hands a whole sound to the processor, with the preset it came from.
    using ApplySound = std::function<void (const Sound& sound, const PresetOrigin& origin)>;

    // At least this many steps are kept, however large the shapes.
    static constexpr int minimumSteps = 100;

    // What undo() and redo() return for a step that replaced the whole sound.
    static constexpr int everyLane = numEnvelopeLanes;

    ShapeHistory (ApplyShape applyShapeToUse, ApplySound applySoundToUse);
    ~ShapeHistory();

    // Replaces the lane's shape `before` by `after` as one step. Returns false,
    // recording and sending nothing, when the two are the same.
    bool perform (int lane, const EnvelopeShape& before, const EnvelopeShape& after);

    // Records as one step a change the processor already has (a drag, whose
    // every step was sent as it happened). Returns false when nothing changed.
    bool recordApplied (int lane, const EnvelopeShape& before, const EnvelopeShape& after);

    // Replaces the whole sound, and the preset it came from, as one step
    // named `description` (a preset loaded): undo hands back `before` with
    // `originBefore`, redo `after` with `originAfter`, as the first perform
    // does. Returns false, recording and sending nothing, when neither the
    // sound nor its origin changes.
    bool performSound (const Sound& before, const PresetOrigin& originBefore, const Sound& after,
                       const PresetOrigin& originAfter, const juce::String& description);

    // The name of the step undo() would take back ("" for a single-lane edit
    // or when there is none).
    juce::String getUndoDescription();

    bool canUndo();
    bool canRedo();

    // Take back, or bring back, one step. Each returns the lane whose shape it
    // changed (everyLane for a whole sound), or -1 when there was nothing to do.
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
    class SoundStep;

    void dropIfStale();
    bool add (int lane, const EnvelopeShape& before, const EnvelopeShape& after, bool alreadyApplied);

    ApplyShape apply;
    ApplySound applySound;
    juce::UndoManager manager;
    int lastLane = -1;
    std::atomic<bool> stale { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShapeHistory)
};

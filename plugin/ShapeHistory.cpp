/*
 * Stores each edit as an action in a juce::UndoManager, with full copies of the state before and
 * after it, and plays it back through the two callbacks given to the constructor. Lane edits go
 * through add() as a Step, whole sounds through performSound() as a SoundStep. The actions write
 * `lastLane` while they run, and undo() and redo() return it afterwards. Methods that consult the
 * manager call dropIfStale() first, so steps dropped from another thread are never used.
 */
#include "ShapeHistory.h"

#include <utility>

namespace
{
// The history's size is counted in points held (before and after); beyond
// this the oldest steps go, but never below ShapeHistory::minimumSteps.
constexpr int maximumPointsHeld = 500000;
} // namespace

// One change of one lane's shape.
class ShapeHistory::Step : public juce::UndoableAction
{
public:
    Step (ShapeHistory& ownerToUse, int laneToUse, EnvelopeShape beforeToUse, EnvelopeShape afterToUse, bool alreadyApplied)
        : owner (ownerToUse),
          lane (laneToUse),
          before (std::move (beforeToUse)),
          after (std::move (afterToUse)),
          skipFirstPerform (alreadyApplied)
    {
    }

    bool perform() override
    {
        // The manager performs an action as soon as it is added. A drag has already reached the
        // processor, so that first call must send nothing; the exchange clears the flag, so a
        // later redo does apply the shape.
        if (std::exchange (skipFirstPerform, false))
            return true;

        owner.lastLane = lane;
        owner.apply (lane, after);
        return true;
    }

    bool undo() override
    {
        owner.lastLane = lane;
        owner.apply (lane, before);
        return true;
    }

    // The manager adds these up against maximumPointsHeld: 12 points before and 14 after count as
    // 26.
    int getSizeInUnits() override { return before.getNumPoints() + after.getNumPoints(); }

private:
    // The steps live in the owner's own manager, so this reference does not outlast it.
    ShapeHistory& owner;
    const int lane;
    const EnvelopeShape before, after;
    bool skipFirstPerform;
};

// A whole sound replaced at once, with the preset it came from.
class ShapeHistory::SoundStep : public juce::UndoableAction
{
public:
    SoundStep (ShapeHistory& ownerToUse, Sound beforeToUse, PresetOrigin originBeforeToUse, Sound afterToUse,
               PresetOrigin originAfterToUse)
        : owner (ownerToUse),
          before (std::move (beforeToUse)),
          after (std::move (afterToUse)),
          originBefore (std::move (originBeforeToUse)),
          originAfter (std::move (originAfterToUse))
    {
    }

    bool perform() override
    {
        owner.lastLane = everyLane;
        owner.applySound (after, originAfter);
        return true;
    }

    bool undo() override
    {
        owner.lastLane = everyLane;
        owner.applySound (before, originBefore);
        return true;
    }

    int getSizeInUnits() override
    {
        // The origins' sounds are as large again.
        int points = 0;

        for (const auto* sound : { &before, &after, &originBefore.sound, &originAfter.sound })
            for (const auto& shape : sound->shapes)
                points += shape.getNumPoints();

        return points;
    }

private:
    ShapeHistory& owner;
    const Sound before, after;
    const PresetOrigin originBefore, originAfter;
};

ShapeHistory::ShapeHistory (ApplyShape applyShapeToUse, ApplySound applySoundToUse)
    : apply (std::move (applyShapeToUse)),
      applySound (std::move (applySoundToUse)),
      manager (maximumPointsHeld, minimumSteps)
{
}

ShapeHistory::~ShapeHistory() = default;

bool ShapeHistory::perform (int lane, const EnvelopeShape& before, const EnvelopeShape& after)
{
    return add (lane, before, after, false);
}

bool ShapeHistory::recordApplied (int lane, const EnvelopeShape& before, const EnvelopeShape& after)
{
    return add (lane, before, after, true);
}

bool ShapeHistory::add (int lane, const EnvelopeShape& before, const EnvelopeShape& after, bool alreadyApplied)
{
    // Dropped before the comparison, so that stale steps go even when this call records nothing.
    dropIfStale();

    if (before == after)
        return false;

    // Without a new transaction the manager would add the step to the previous one, and a single
    // undo would take back both.
    manager.beginNewTransaction();
    // The manager takes ownership of the step and deletes it when it is no longer needed.
    return manager.perform (new Step (*this, lane, before, after, alreadyApplied));
}

bool ShapeHistory::performSound (const Sound& before, const PresetOrigin& originBefore, const Sound& after,
                                 const PresetOrigin& originAfter, const juce::String& description)
{
    dropIfStale();

    // The origin counts too: loading a preset with the same sound under another name is still a
    // step.
    if (before == after && originBefore == originAfter)
        return false;

    manager.beginNewTransaction (description);
    return manager.perform (new SoundStep (*this, before, originBefore, after, originAfter), description);
}

juce::String ShapeHistory::getUndoDescription()
{
    dropIfStale();
    return manager.canUndo() ? manager.getUndoDescription() : juce::String();
}

bool ShapeHistory::canUndo()
{
    dropIfStale();
    return manager.canUndo();
}

bool ShapeHistory::canRedo()
{
    dropIfStale();
    return manager.canRedo();
}

int ShapeHistory::undo()
{
    dropIfStale();
    // Reset first, because the step sets it during manager.undo(), before that call returns.
    lastLane = -1;
    return manager.undo() ? lastLane : -1;
}

int ShapeHistory::redo()
{
    dropIfStale();
    lastLane = -1;
    return manager.redo() ? lastLane : -1;
}

void ShapeHistory::clear()
{
    // Cleared as well, or a request still waiting would wipe steps recorded after this point.
    stale = false;
    manager.clearUndoHistory();
}

void ShapeHistory::clearFromAnyThread()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        clear();
    else
        stale = true;
}

int ShapeHistory::getNumUndoSteps()
{
    dropIfStale();
    return manager.getUndoDescriptions().size();
}

void ShapeHistory::dropIfStale()
{
    // Reading and clearing are one atomic operation, so a request from another thread that arrives
    // just after it stays set for the next call.
    if (stale.exchange (false))
        manager.clearUndoHistory();
}

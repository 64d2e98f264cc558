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

    int getSizeInUnits() override { return before.getNumPoints() + after.getNumPoints(); }

private:
    ShapeHistory& owner;
    const int lane;
    const EnvelopeShape before, after;
    bool skipFirstPerform;
};

// One change of all three lanes' shapes together.
class ShapeHistory::EveryLaneStep : public juce::UndoableAction
{
public:
    EveryLaneStep (ShapeHistory& ownerToUse, LaneShapes beforeToUse, LaneShapes afterToUse)
        : owner (ownerToUse),
          before (std::move (beforeToUse)),
          after (std::move (afterToUse))
    {
    }

    bool perform() override
    {
        applyWhereChanged (before, after);
        return true;
    }

    bool undo() override
    {
        applyWhereChanged (after, before);
        return true;
    }

    int getSizeInUnits() override
    {
        int points = 0;

        for (size_t lane = 0; lane < before.size(); ++lane)
            points += before[lane].getNumPoints() + after[lane].getNumPoints();

        return points;
    }

private:
    void applyWhereChanged (const LaneShapes& from, const LaneShapes& to)
    {
        owner.lastLane = everyLane;

        for (size_t lane = 0; lane < to.size(); ++lane)
            if (! (from[lane] == to[lane]))
                owner.apply ((int) lane, to[lane]);
    }

    ShapeHistory& owner;
    const LaneShapes before, after;
};

ShapeHistory::ShapeHistory (ApplyShape applyToUse)
    : apply (std::move (applyToUse)),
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
    dropIfStale();

    if (before == after)
        return false;

    manager.beginNewTransaction();
    return manager.perform (new Step (*this, lane, before, after, alreadyApplied));
}

bool ShapeHistory::performEveryLane (const LaneShapes& before, const LaneShapes& after, const juce::String& description)
{
    dropIfStale();

    if (before == after)
        return false;

    manager.beginNewTransaction (description);
    return manager.perform (new EveryLaneStep (*this, before, after), description);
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
    if (stale.exchange (false))
        manager.clearUndoHistory();
}

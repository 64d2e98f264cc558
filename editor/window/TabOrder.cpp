/*
 * Answers the focus traverser's questions from a list of stops that is asked for anew on each
 * call, so a control that was just hidden or disabled drops out without being announced. Every
 * query goes through reachableStops(); next and previous differ just in the direction they pass to
 * step(). Nothing is cached between calls.
 */
#include "TabOrder.h"

namespace
{
// Visible itself and in every parent up to the top of its hierarchy (a window
// that is not on the desktop yet still counts, unlike isShowing).
bool isVisibleAllTheWayUp (const juce::Component& component)
{
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (! c->isVisible())
            return false;

    return true;
}
} // namespace

std::vector<juce::Component*> TabOrder::reachableStops() const
{
    std::vector<juce::Component*> reachable;

    for (auto* stop : stops())
        if (stop != nullptr && stop->getWantsKeyboardFocus() && stop->isEnabled() && isVisibleAllTheWayUp (*stop))
            reachable.push_back (stop);

    return reachable;
}

juce::Component* TabOrder::step (juce::Component* current, int direction) const
{
    const auto reachable = reachableStops();

    if (reachable.empty())
        return nullptr;

    const auto n = (int) reachable.size();

    for (int i = 0; i < n; ++i)
    {
        auto* stop = reachable[(size_t) i];

        // Adding n before the remainder keeps the index from going negative for a direction of -1.
        // With four stops, back from index 0 gives (0 - 1 + 4) % 4 = 3, and forward from index 3
        // gives 4 + 4 = 8, 8 % 4 = 0.
        if (stop == current || (current != nullptr && stop->isParentOf (current)))
            return reachable[(size_t) ((i + direction + n) % n)];
    }

    return direction > 0 ? reachable.front() : reachable.back();
}

juce::Component* TabOrder::getNextComponent (juce::Component* current)
{
    return step (current, 1);
}

juce::Component* TabOrder::getPreviousComponent (juce::Component* current)
{
    return step (current, -1);
}

juce::Component* TabOrder::getDefaultComponent (juce::Component* parentComponent)
{
    const auto all = getAllComponents (parentComponent);
    return all.empty() ? nullptr : all.front();
}

// A null parent yields an empty list, so getDefaultComponent() returns null for it.
std::vector<juce::Component*> TabOrder::getAllComponents (juce::Component* parentComponent)
{
    std::vector<juce::Component*> inside;

    for (auto* stop : reachableStops())
        if (parentComponent != nullptr && (stop == parentComponent || parentComponent->isParentOf (stop)))
            inside.push_back (stop);

    return inside;
}

#pragma once

#include <functional>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

// The order in which Tab and Shift+Tab move the keyboard focus through a
// window: a fixed list of controls in reading order, of which those that are
// visible (up to the window), enabled and want the keyboard focus take part.
// The order wraps around at both ends. A component that is not in the list
// (the window itself, a child of a control) moves to the first stop, or
// with Shift+Tab to the last, unless it lies inside a stop: then it counts
// as that stop.
class TabOrder : public juce::ComponentTraverser
{
public:
    using Stops = std::function<std::vector<juce::Component*>()>;

    explicit TabOrder (Stops stopsToUse) : stops (std::move (stopsToUse)) {}

    // The stops that can take the focus now, in order.
    std::vector<juce::Component*> reachableStops() const;

    juce::Component* getDefaultComponent (juce::Component* parentComponent) override;
    juce::Component* getNextComponent (juce::Component* current) override;
    juce::Component* getPreviousComponent (juce::Component* current) override;
    std::vector<juce::Component*> getAllComponents (juce::Component* parentComponent) override;

private:
    juce::Component* step (juce::Component* current, int direction) const;

    Stops stops;
};

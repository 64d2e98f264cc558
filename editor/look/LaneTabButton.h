#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

// The tab of a lane in the lane row: a text button that screen readers read
// as "<lane> lane" with its state as the value: whether the lane is switched
// on and whether it is the lane being edited ("on, selected").
class LaneTabButton : public juce::TextButton
{
public:
    // Whether the tab's lane is switched on; empty reads as on.
    std::function<bool()> isLaneOn;

    // "on, selected", "off", ...
    juce::String describeState() const;

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
};

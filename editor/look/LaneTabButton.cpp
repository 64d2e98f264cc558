/*
 * Gives a lane's tab its own wording for screen readers. describeState() combines the isLaneOn
 * callback with the button's toggle state, and the nested handler reports that as the value, next
 * to a title and help text read from the button on request, so later changes of them are followed.
 */
#include "LaneTabButton.h"

juce::String LaneTabButton::describeState() const
{
    const auto on = isLaneOn == nullptr || isLaneOn();
    return juce::String (on ? "on" : "off") + (getToggleState() ? ", selected" : "");
}

std::unique_ptr<juce::AccessibilityHandler> LaneTabButton::createAccessibilityHandler()
{
    struct State : public juce::AccessibilityTextValueInterface
    {
        explicit State (LaneTabButton& ownerToUse) : owner (ownerToUse) {}

        bool isReadOnly() const override { return true; }
        juce::String getCurrentValueAsString() const override { return owner.describeState(); }
        void setValueAsString (const juce::String&) override {}

        LaneTabButton& owner;
    };

    struct Handler : public juce::AccessibilityHandler
    {
        // This handler replaces the one TextButton would create, so the press action has to be
        // added here. triggerClick() posts the click, which is handled later on the message
        // thread.
        explicit Handler (LaneTabButton& tab)
            : juce::AccessibilityHandler (tab, juce::AccessibilityRole::button,
                                          juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press,
                                                                                  [&tab] { tab.triggerClick(); }),
                                          Interfaces { std::make_unique<State> (tab) }),
              owner (tab)
        {
        }

        juce::String getTitle() const override { return owner.getButtonText() + " lane"; }
        juce::String getHelp() const override { return owner.getTooltip(); }

        LaneTabButton& owner;
    };

    return std::make_unique<Handler> (*this);
}

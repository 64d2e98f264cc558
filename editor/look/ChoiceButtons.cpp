/*
 * Keeps a row of text buttons in step with one choice parameter. Clicks and keys do not light a
 * button themselves: they send a gesture through the attachment, and the parameter's callback then
 * runs showChoice(), which sets the toggle states. Changes from the host arrive by the same path,
 * so there is a single place where the lit button is decided.
 */
#include "ChoiceButtons.h"

#include "SorvelLookAndFeel.h"

ChoiceButtons::ChoiceButtons (juce::RangedAudioParameter& parameterToUse)
    : parameter (parameterToUse),
      attachment (parameterToUse, [this] (float value) { showChoice (value); }, nullptr)
{
    const auto choices = parameter.getAllValueStrings();
    setWantsKeyboardFocus (true);
    setTitle (parameter.getName (64));

    for (int i = 0; i < choices.size(); ++i)
    {
        auto* button = buttons.add (new juce::TextButton (choices[i]));
        button->setButtonText (choices[i]);
        // The index is sent as the unnormalised value, so the parameter's range must run from 0 to
        // the number of choices minus 1 in whole steps.
        button->onClick = [this, i] { attachment.setValueAsCompleteGesture (static_cast<float> (i)); };
        SorvelLookAndFeel::setStyle (*button, SorvelLookAndFeel::segmentStyle);
        button->setWantsKeyboardFocus (false); // the row takes the focus as a whole
        addAndMakeVisible (button);
    }

    // Must follow the loop: before it, showChoice() would find no buttons and none would be lit
    // until the next change.
    attachment.sendInitialUpdate();
}

ChoiceButtons::~ChoiceButtons() = default;

void ChoiceButtons::setTooltip (const juce::String& newTooltip)
{
    juce::SettableTooltipClient::setTooltip (newTooltip);

    // The buttons cover the row and JUCE asks the component under the mouse for its tooltip, so
    // each needs the text.
    for (auto* button : buttons)
        button->setTooltip (newTooltip);
}

void ChoiceButtons::showChoice (float value)
{
    const int lit = juce::roundToInt (value);

    // Silent, because a notification would count as a click and write the value back to the
    // parameter.
    for (int i = 0; i < buttons.size(); ++i)
        buttons.getUnchecked (i)->setToggleState (i == lit, juce::dontSendNotification);
}

void ChoiceButtons::paint (juce::Graphics& g)
{
    drawPanel (g, getLocalBounds().toFloat(), 4.0f);
}

void ChoiceButtons::resized()
{
    const int n = buttons.size();
    if (n == 0)
        return;

    // Neighbours round the same edge, so no gaps or overlaps arise: 100 px for 3 buttons gives
    // edges 0, 33, 67, 100 and widths 33, 34, 33.
    const float step = static_cast<float> (getWidth()) / static_cast<float> (n);
    for (int i = 0; i < n; ++i)
    {
        const int x0 = juce::roundToInt (static_cast<float> (i) * step);
        const int x1 = juce::roundToInt (static_cast<float> (i + 1) * step);
        buttons.getUnchecked (i)->setBounds (x0, 0, x1 - x0, getHeight());
    }
}

int ChoiceButtons::getChoice() const
{
    // getValue() is normalised to 0..1: with four choices 0.333 converts to about 1, the second
    // item.
    return juce::roundToInt (parameter.convertFrom0to1 (parameter.getValue()));
}

bool ChoiceButtons::keyPressed (const juce::KeyPress& key)
{
    if (key.getModifiers().isAnyModifierKeyDown() || buttons.isEmpty())
        return false;

    const auto code = key.getKeyCode();
    const auto last = buttons.size() - 1;
    const auto now = getChoice();
    int choice = now;

    if (code == juce::KeyPress::leftKey || code == juce::KeyPress::upKey)
        choice = now - 1;
    else if (code == juce::KeyPress::rightKey || code == juce::KeyPress::downKey)
        choice = now + 1;
    else if (code == juce::KeyPress::homeKey)
        choice = 0;
    else if (code == juce::KeyPress::endKey)
        choice = last;
    else
        return false;

    // Left on the first item gives -1, which is limited to 0. No gesture is sent then, but the key
    // still counts as handled.
    choice = juce::jlimit (0, last, choice);

    if (choice != now)
        attachment.setValueAsCompleteGesture (static_cast<float> (choice));

    return true;
}

std::unique_ptr<juce::AccessibilityHandler> ChoiceButtons::createAccessibilityHandler()
{
    struct ChosenItem : public juce::AccessibilityTextValueInterface
    {
        explicit ChosenItem (ChoiceButtons& ownerToUse) : owner (ownerToUse) {}

        bool isReadOnly() const override { return true; }
        juce::String getCurrentValueAsString() const override { return owner.parameter.getCurrentValueAsText(); }
        void setValueAsString (const juce::String&) override {}

        ChoiceButtons& owner;
    };

    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::group, juce::AccessibilityActions{},
                                                         juce::AccessibilityHandler::Interfaces { std::make_unique<ChosenItem> (*this) });
}

/*
 * Builds one button per value string of the parameter and keeps the lit one in step with it.
 * Clicks go to the attachment, whose callback showChoice sets the toggle states.
 */
#include "ChoiceButtons.h"

#include "SorvelLookAndFeel.h"

ChoiceButtons::ChoiceButtons (juce::RangedAudioParameter& parameter)
    : attachment (parameter, [this] (float value) { showChoice (value); }, nullptr)
{
    const auto choices = parameter.getAllValueStrings();

    for (int i = 0; i < choices.size(); ++i)
    {
        auto* button = buttons.add (new juce::TextButton (choices[i]));
        button->setButtonText (choices[i]);
        // The button's index is itself the plain, unnormalised parameter value.
        button->onClick = [this, i] { attachment.setValueAsCompleteGesture (static_cast<float> (i)); };
        SorvelLookAndFeel::setStyle (*button, SorvelLookAndFeel::segmentStyle);
        addAndMakeVisible (button);
    }

    // Has to follow the loop: showChoice can only light buttons that already exist.
    attachment.sendInitialUpdate();
}

ChoiceButtons::~ChoiceButtons() = default;

void ChoiceButtons::showChoice (float value)
{
    const int lit = juce::roundToInt (value);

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

    const float step = static_cast<float> (getWidth()) / static_cast<float> (n);
    for (int i = 0; i < n; ++i)
    {
        // Rounding shared edges leaves no gaps: 100 pixels for three buttons split at 33 and 67.
        const int x0 = juce::roundToInt (static_cast<float> (i) * step);
        const int x1 = juce::roundToInt (static_cast<float> (i + 1) * step);
        buttons.getUnchecked (i)->setBounds (x0, 0, x1 - x0, getHeight());
    }
}

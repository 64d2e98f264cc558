#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// A choice parameter as a row of adjacent buttons, one per choice.
// The lit button always comes from the parameter, also under host
// automation; a click sets the parameter as one complete gesture.
// From the keyboard the row is one control: Left or Up choose the previous
// choice, Right or Down the next, Home and End the first and last, each as
// one complete gesture. Screen readers see a group titled with the
// parameter's name whose value is the chosen item ("Length, 1/4").
// Its tooltip is shown over every one of its buttons.
class ChoiceButtons : public juce::Component,
                      public juce::SettableTooltipClient
{
public:
    // The parameter must outlive the component.
    explicit ChoiceButtons (juce::RangedAudioParameter& parameter);
    ~ChoiceButtons() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    // The chosen item's index, as the parameter has it.
    int getChoice() const;

    void setTooltip (const juce::String& newTooltip) override;

    int getNumButtons() const noexcept { return buttons.size(); }
    juce::TextButton* getButton (int index) const noexcept { return buttons[index]; }

private:
    void showChoice (float value);

    juce::RangedAudioParameter& parameter;

    // Declared before the attachment, so the attachment is destroyed first
    // and no parameter callback can reach a button that is already gone.
    juce::OwnedArray<juce::TextButton> buttons;
    juce::ParameterAttachment attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChoiceButtons)
};

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// A choice parameter as a row of adjacent buttons, one per choice.
// The lit button always comes from the parameter, also under host
// automation; a click sets the parameter as one complete gesture.
class ChoiceButtons : public juce::Component
{
public:
    // The parameter must outlive the component.
    explicit ChoiceButtons (juce::RangedAudioParameter& parameter);
    ~ChoiceButtons() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    int getNumButtons() const noexcept { return buttons.size(); }
    juce::TextButton* getButton (int index) const noexcept { return buttons[index]; }

private:
    void showChoice (float value);

    // Declared before the attachment, so the attachment is destroyed first
    // and no parameter callback can reach a button that is already gone.
    juce::OwnedArray<juce::TextButton> buttons;
    juce::ParameterAttachment attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChoiceButtons)
};

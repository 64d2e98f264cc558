#pragma once

#include <memory>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// A knob of the editor window: the slider, the label that names it and the
// attachment that binds the slider to its parameter (empty until the editor
// binds it). The attachment is declared last, so it goes first.
struct LabelledKnob
{
    juce::Slider slider;
    juce::Label label;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
};

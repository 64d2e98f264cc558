#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Builds the plug-in's fifteen parameters, in host order, without groups.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

void addToggle (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                const juce::String& id, const juce::String& name, bool defaultValue);

void addFilterParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                          const juce::String& groupName,
                          const juce::String& cutoffId,
                          const juce::String& resonanceId,
                          const juce::String& slopeId,
                          float defaultCutoffHz);

// Text forms of the parameter values.
juce::String cutoffToText (float hertz, int maximumLength);
float textToCutoff (const juce::String& text);
juce::String smoothToText (float milliseconds, int maximumLength);
juce::String mixToText (float percent, int maximumLength);
juce::String resonanceToText (float resonance, int maximumLength);

// Choice names, shared with the editor's buttons.
const juce::StringArray& divisionChoices();
const juce::StringArray& modifierChoices();
const juce::StringArray& slopeChoices();

#pragma once

#include <map>
#include <optional>

#include <juce_audio_processors/juce_audio_processors.h>

// What a hosted Sorvel's saved state says: its parameter values and the
// three lanes' shape texts. Read from the host's state block, whose
// component part holds the processor's own state.
class SorvelStateView
{
public:
    // Empty when the block is not a hosted Sorvel's state.
    static std::optional<SorvelStateView> fromHostState (const juce::MemoryBlock& hostState);

    // The plain value of a parameter (hertz, index, 0/1...), or `fallback`.
    float parameter (const juce::String& id, float fallback) const;

    // The shape text stored for a lane (envVolume, envLowPass, envHighPass),
    // in the text form with the lane's kinds when the state holds them.
    juce::String shapeText (const juce::String& property) const;

private:
    std::map<juce::String, float> values;
    std::map<juce::String, juce::String> shapes;
};

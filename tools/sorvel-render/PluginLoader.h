#pragma once

#include <memory>

#include <juce_audio_processors/juce_audio_processors.h>

// Finds the VST3 bundle to use: the given one, or else the Sorvel this tool
// was built with (run from its build folder), or else the release package's
// own (run from an unpacked package), or else the installed one (the user's
// ~/.vst3/Sorvel.vst3, then a system-wide one). Throws ToolError
// (pluginNotLoaded) naming the places it looked.
juce::File resolvePluginBundle (const juce::File& requested);

// Loads one effect from a VST3 bundle, as a host does, for offline work.
// `className` picks an effect in a bundle that holds several (the first one
// otherwise). Throws ToolError (pluginNotLoaded).
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::File& bundle, const juce::String& className,
                                                       double sampleRate, int blockSize);

// Sets the main input and output buses to `channels` (1 or 2) and turns off
// any other bus (side chains). Returns the channel count the plug-in will
// process: `channels`, or 2 when a mono file goes through a stereo-only
// effect. Throws ToolError (pluginNotLoaded) when neither layout is taken.
int configureChannels (juce::AudioPluginInstance& plugin, int channels);

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Saved states of a hosted VST3 plug-in, in two forms: the .vstpreset file
// that VST3 hosts exchange, and the host's own state block (what a JUCE
// host keeps in its project).
namespace PluginState
{
// Loads either form into the plug-in. Throws ToolError (inputUnreadable)
// when the file is missing, unreadable, neither form, or refused.
void load (juce::AudioPluginInstance& plugin, const juce::File& file);

// The plug-in's current state: a .vstpreset when `asPreset`, else the
// host's state block. Throws ToolError (renderFailed) if there is none.
juce::MemoryBlock save (juce::AudioPluginInstance& plugin, bool asPreset);

bool isPresetFileName (const juce::File& file);
} // namespace PluginState

#pragma once

#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

#include "RenderOptions.h"

// Saved states of a hosted VST3 plug-in, in two forms: the .vstpreset file
// that VST3 hosts exchange, and the host's own state block (what a JUCE
// host keeps in its project).
namespace PluginState
{
// Reads a state file and checks it as far as that can be done without the
// plug-in: it must exist and be either form, and a host state must not hold
// damaged text (StateBlockCheck), neither itself nor in the plug-in state it
// carries. Throws ToolError (inputUnreadable) otherwise.
juce::MemoryBlock read (const juce::File& file);

// Loads a state read by `read` into the plug-in. Throws ToolError
// (inputUnreadable) when the plug-in refuses a preset; `whatItIs` (a path
// or a preset name) names it in the message.
void load (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& data, const juce::String& whatItIs);

// The plug-in's current state: a .vstpreset when `asPreset`, else the
// host's state block. Throws ToolError (renderFailed) if there is none.
juce::MemoryBlock save (juce::AudioPluginInstance& plugin, bool asPreset);

// Gives a hosted Sorvel the --shape lanes' shapes through its saved state:
// each lane's points in its shape property, its kinds beside them (see the
// plug-in's state). Throws ToolError (badParameter) when the plug-in keeps
// no Sorvel state.
void setShapes (juce::AudioPluginInstance& plugin, const std::vector<ShapeSetting>& shapes);

// Gives a hosted Sorvel the audio trigger's settings that were given
// (--trigger, --threshold, --hold-off, --lookahead) through its saved state,
// as the plug-in keeps them. Throws ToolError (badParameter) when the
// plug-in keeps no Sorvel state.
void setTrigger (juce::AudioPluginInstance& plugin, const TriggerOptions& trigger);

bool isPresetFileName (const juce::File& file);
} // namespace PluginState

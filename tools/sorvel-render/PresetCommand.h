#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "LibraryFolders.h"
#include "RenderOptions.h"

// Sorvel's presets in sorvel-render: --preset, --list-presets and
// --save-preset, on the same library code as the plug-in's window.
namespace PresetCommand
{
// A preset read and checked, as the file a host would load.
struct Chosen
{
    juce::String name;
    juce::MemoryBlock presetFile; // the .vstpreset bytes Sorvel writes for it
};

// The library's folders, with --presets-folder in place of the user's own.
LibraryFolders folders (const RenderOptions& options);

// The preset --preset names: an existing file, else a factory or user
// preset of that name as --list-presets shows it (or of the one name that
// differs from it only in case). Throws ToolError: badParameter when no
// preset has the name (suggesting the nearest names) or several differ from
// it only in case; inputUnreadable when the file is missing or refused, with
// the reason.
Chosen choose (const RenderOptions& options);

// Loads a chosen preset into the plug-in as a host loads a preset file.
// Throws ToolError (inputUnreadable) when the plug-in does not take it.
void load (juce::AudioPluginInstance& plugin, const Chosen& preset);

// The plug-in's sound as a Sorvel preset file named after `target`.
// Throws ToolError (renderFailed) when the plug-in's state is not Sorvel's.
juce::MemoryBlock presetFileOf (juce::AudioPluginInstance& plugin, const juce::File& target);

// --list-presets: prints the list to stdout, refused files to stderr.
void listPresets (const RenderOptions& options);
} // namespace PresetCommand

#pragma once

#include <juce_core/juce_core.h>

#include "PresetFile.h"

// The whole sounds compiled into the plug-in, read-only, grouped by category
// in a fixed order. Each is an ordinary state block (the framework's binary
// XML framing around a "SorvelState" tree: the fifteen parameters plus the
// three shape texts), so it loads through the same path as any preset file.
// "Init" is the sound of a new instance.
namespace FactoryPresets
{
int count();
PresetInfo info (int index);
juce::MemoryBlock state (int index);
int initIndex();

// The index of the preset with this name, or -1.
int indexOf (const juce::String& name);
} // namespace FactoryPresets

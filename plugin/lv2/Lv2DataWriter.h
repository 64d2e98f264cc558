#pragma once

#include <juce_core/juce_core.h>

class SorvelAudioProcessor;

// The bundle's data files, written at build time from a processor (its
// parameters in order, with their names, ranges, defaults and choices) and
// the factory presets: manifest.ttl, dsp.ttl (the plug-in and its ports),
// ui.ttl (the window) and presets.ttl (one pset:Preset per factory preset,
// holding its state block and its port values, in the bank of its
// category).
namespace Lv2DataWriter
{
struct Identity
{
    juce::String name, maker, version, binary; // binary: the module's file name
};

juce::String manifest (const SorvelAudioProcessor& processor, const Identity& identity);
juce::String plugin (SorvelAudioProcessor& processor, const Identity& identity);
juce::String ui (const Identity& identity);
juce::String presets (SorvelAudioProcessor& processor);

// The bank of a factory preset category (a pset:Bank with its label).
juce::String bankUri (const juce::String& category);

// A factory preset's URI: the plug-in's, then the preset's name made safe.
juce::String presetUri (const juce::String& presetName);

// Writes the four files into the folder; false (and a message) on failure.
bool writeAll (SorvelAudioProcessor& processor, const Identity& identity, const juce::File& folder,
               juce::String& error);
} // namespace Lv2DataWriter

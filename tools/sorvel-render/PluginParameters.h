#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Parameters of a hosted plug-in, looked up as a user names them and set
// from the text a user types into the plug-in's own value fields.
namespace PluginParameters
{
// Finds a parameter by its VST3 parameter number, by the text ID a JUCE
// plug-in gives it (Sorvel's "lpFreq" and so on, which reach the host as a
// hash), or by its name, ignoring case. Throws ToolError (badParameter),
// naming the parameters there are.
juce::HostedAudioProcessorParameter& find (juce::AudioPluginInstance& plugin, const juce::String& id);

// The normalised value for a typed text, through the parameter's own
// text-to-value conversion. A switch or choice takes one of the texts the
// plug-in shows for it (ignoring case and spaces; a switch also takes on/off,
// yes/no, true/false, 1/0); a continuous parameter needs a leading number,
// with whatever unit the plug-in reads ("2k", "440 Hz", "3 ms"), inside the
// range the plug-in shows for it. Throws ToolError (badParameter) for
// anything else, naming the range for a value outside it.
float valueForText (const juce::HostedAudioProcessorParameter& parameter, const juce::String& text);

// The ID a user types for this parameter: the text ID for Sorvel's own
// parameters, else the VST3 parameter number.
juce::String userId (const juce::HostedAudioProcessorParameter& parameter);

// A table of the parameters: ID, name, current value and what it takes: a
// switch's or choice's values, a continuous parameter's range. Those hosts
// do not automate (a wrapper's MIDI controller stand-ins) are counted, and
// listed only with `all`. The host's bypass is listed by its name, which
// --set takes.
juce::String describeAll (juce::AudioPluginInstance& plugin, bool all = false);
} // namespace PluginParameters

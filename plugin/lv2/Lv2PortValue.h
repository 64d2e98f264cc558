#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// How a parameter's plain value is written in the bundle's data and where a
// control port starts.
namespace Lv2PortValue
{
// The shortest decimal text that reads back as this float (always with a
// decimal point, as Turtle wants for a decimal).
juce::String text (float value);

// The control port's default: the parameter's own default as it was given
// (120 for a cutoff whose range reads its default back as 120.00003), that
// is, the shortest number whose normalised value is the parameter's default.
float defaultOf (const juce::RangedAudioParameter& parameter);
} // namespace Lv2PortValue

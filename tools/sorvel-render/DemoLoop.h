#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The demo's input, made on the spot so that no sample files are shipped:
// a sustained A minor seventh chord of detuned saw voices spread in stereo,
// and a kick drum on every quarter note. It loops seamlessly: the chord
// plays across the loop's end and the kick's tail is silent by then.
namespace DemoLoop
{
// `bars` bars of 4/4 at `bpm`, stereo, peaking at -1 dBFS.
juce::AudioBuffer<float> synthesise (double sampleRate, double bpm, int bars);

// A constant level for measuring gain: every sample is `level`.
juce::AudioBuffer<float> constant (int numChannels, int numSamples, float level);
} // namespace DemoLoop

#pragma once

#include <juce_core/juce_core.h>

// The sample frames a FLAC file's audio frames really hold, counted by
// decoding them all: its stream header may claim more (a file cut short, or
// damaged frames the decoder has to skip), and the framework's reader fills
// what it cannot decode with silence. -1 when the file has no stream header
// to count from.
juce::int64 countFlacSamples (const juce::File& file);

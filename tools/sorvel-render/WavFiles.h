#pragma once

#include <memory>

#include <juce_audio_formats/juce_audio_formats.h>

// The sample format of an audio file, taken from the input to the output.
struct SampleFormat
{
    double sampleRate = 48000.0;
    int channels = 2;
    int bitsPerSample = 24;
    bool isFloat = false;
    juce::StringPairArray metadata;
};

namespace WavFiles
{
SampleFormat formatOf (const juce::AudioFormatReader& reader);

// A WAV writer in exactly `format` (32-bit integer files too, which the
// framework's writer turns into float), owning `stream`.
std::unique_ptr<juce::AudioFormatWriter> createWriter (std::unique_ptr<juce::OutputStream> stream,
                                                       const SampleFormat& format);

// A short description such as "stereo, 48000 Hz, 24-bit".
juce::String describe (const SampleFormat& format);
} // namespace WavFiles

#pragma once

#include <memory>

#include <juce_audio_formats/juce_audio_formats.h>

// The sample format of a WAV file, copied from the input to the output.
struct WavFormat
{
    double sampleRate = 48000.0;
    int channels = 2;
    int bitsPerSample = 24;
    bool isFloat = false;
    juce::StringPairArray metadata;
};

namespace WavFiles
{
// Opens a mono or stereo WAV file of 8, 16, 24 or 32 bits. Throws ToolError
// (inputUnreadable) naming what is wrong.
//
// The reader's length is never more than the whole sample frames the file
// holds. A header that claims more (a file cut short, or a recorder's
// placeholder size: 0xFFFFFFFF, or 0 in an RF64 file's ds64 chunk) gets a
// warning naming both figures, and the file's own samples are rendered. A
// file that holds not one whole frame of the data its header claims or
// leaves open is damaged: ToolError (inputUnreadable).
std::unique_ptr<juce::AudioFormatReader> open (const juce::File& file);

WavFormat formatOf (const juce::AudioFormatReader& reader);

// A writer in exactly `format` (32-bit integer files too, which the
// framework's writer turns into float), owning `stream`.
std::unique_ptr<juce::AudioFormatWriter> createWriter (std::unique_ptr<juce::OutputStream> stream,
                                                       const WavFormat& format);

// A short description such as "stereo, 48000 Hz, 24-bit".
juce::String describe (const WavFormat& format);
} // namespace WavFiles

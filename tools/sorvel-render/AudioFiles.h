#pragma once

#include <memory>

#include <juce_audio_formats/juce_audio_formats.h>

#include "WavFiles.h"

// The audio files sorvel-render reads (WAV, also as RF64 and BW64; AIFF and
// AIFF-C; FLAC) and writes (WAV, AIFF, FLAC).
namespace AudioFiles
{
enum class Container
{
    wav,
    aiff,
    flac
};

struct Input
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    Container container = Container::wav;
};

// Opens a mono or stereo file. Throws ToolError (inputUnreadable) naming
// what is wrong: a damaged chunk list, a format it does not read (by name
// where it knows it), a sample format it does not take.
//
// The reader's length is the whole sample frames the file holds. A header
// that claims more (a file cut short, or a recording never finished) gets a
// warning naming both figures, and the file's own samples are rendered. A
// file that holds not one whole frame is refused.
Input open (const juce::File& file);

// The output's container: the one its name's extension names (.wav, .wave;
// .aif, .aiff, .aifc; .flac), else the input's. Throws ToolError
// (outputRefused) for the extension of an audio format it does not write.
Container outputContainer (const juce::File& output, Container input);

// The sample format written in `container` for an input of `input` in
// `inputContainer`: the input's where the container holds it, else the
// nearest one it holds (AIFF: 8, 16 or 24 bits; FLAC: 16 or 24 bits). The
// metadata goes along to a file of the input's own container only.
SampleFormat outputFormat (Container container, Container inputContainer, const SampleFormat& input);

// A writer of `format` in `container`, owning `stream`; nullptr if the
// framework cannot write it.
std::unique_ptr<juce::AudioFormatWriter> createWriter (std::unique_ptr<juce::OutputStream> stream, Container container,
                                                       const SampleFormat& format);

// The bit depths written in `container`, as a user reads them ("16 or 24 bits").
juce::String depthsWritten (Container container);

// "WAV", "AIFF" or "FLAC".
juce::String nameOf (Container container);
} // namespace AudioFiles

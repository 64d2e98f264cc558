#pragma once

#include <optional>

#include <juce_core/juce_core.h>

// Where a WAV (RIFF or RF64) file's sample data lies, found by walking its
// chunks as the framework's WAV reader does, and how much of it the file
// really holds. A header may claim more than that: a file cut short, or a
// recording never finished, whose sizes are still the recorder's
// placeholders (0xFFFFFFFF in a RIFF data chunk; a data size of 0 in an RF64
// file's ds64 chunk, with 0xFFFFFFFF in its data chunk).
struct WavDataChunk
{
    juce::int64 start = 0;        // offset of the first sample byte
    juce::int64 claimedBytes = 0; // the data size the header gives (0 when it gives none)
    bool sizeIsPlaceholder = false;
    juce::int64 heldBytes = 0;    // bytes from `start` to the end of the file

    // Empty when the stream holds no data chunk the reader would find.
    static std::optional<WavDataChunk> find (juce::InputStream& stream);
};

#pragma once

#include <stdexcept>

#include <juce_core/juce_core.h>

// Where the samples of an uncompressed audio file lie (WAV in a RIFF, RF64 or
// BW64 file; AIFF or AIFF-C), found by walking its chunk list, and how much
// of them the file really holds.
//
// Every chunk is stepped over by its size and pad byte, whatever its name
// and even when empty. A chunk list that cannot be followed (a size that
// runs past the end of the file before the samples, an RF64 file whose ds64
// sizes are negative, a RIFF size that ends before the data) throws Damaged
// naming the fault. A header may claim more sample data than the file
// holds (a file cut short) or give no size at all (a recording never
// finished: 0xFFFFFFFF in a RIFF data chunk, a data size of 0 in an RF64
// file's ds64 chunk or with audio after an empty data chunk, no frame count
// in an AIFF file); the caller decides what to render from the figures.
//
// The framework's readers give up on some legal layouts (an empty chunk of a
// name they do not know ends their walk), so they are handed cleanHeader()
// followed by the sample data instead of the file itself.
struct PcmFileLayout
{
    enum class Family
    {
        riff, // WAV: little-endian chunks
        aiff  // AIFF and AIFF-C: big-endian chunks
    };

    struct Damaged : std::runtime_error
    {
        explicit Damaged (const juce::String& what) : std::runtime_error (what.toStdString()) {}
    };

    Family family = Family::riff;
    juce::String kind;             // "WAV", "RF64", "BW64", "AIFF" or "AIFF-C"
    juce::MemoryBlock formatChunk; // the "fmt " or "COMM" chunk, whole
    juce::MemoryBlock otherChunks; // the chunks the framework reads metadata from, each whole
    juce::uint32 formType = 0;     // AIFF: the FORM type ("AIFF" or "AIFC")
    int formatTag = 0;             // WAV: the format chunk's format tag (1 PCM, 3 float, 0xfffe extensible)
    juce::String compression;      // AIFF-C: the compression type ("NONE", "sowt", "fl32", "ulaw"...)
    int channels = 0;
    int bitsPerSample = 0;
    int frameBytes = 0;            // bytes per sample frame

    juce::int64 dataStart = 0;     // offset of the first sample byte in the file
    juce::int64 claimedBytes = 0;  // the sample data the header claims
    bool sizeIsPlaceholder = false; // the header gives no size: claimedBytes is 0
    juce::int64 heldBytes = 0;     // the sample data the file holds from dataStart
    juce::StringArray warnings;    // parts of the file that are ignored, and why

    // Reads the stream from its start. Throws Damaged.
    static PcmFileLayout read (juce::InputStream& stream);

    // A header for `frames` frames of this file's sample data, to be
    // followed by them: the format chunk, the metadata chunks and the data
    // (or sound data) chunk, in a layout every reader follows.
    juce::MemoryBlock cleanHeader (juce::int64 frames) const;
};

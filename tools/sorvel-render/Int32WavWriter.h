#pragma once

#include <memory>

#include <juce_audio_formats/juce_audio_formats.h>

// Writes 32-bit integer PCM WAV data (the framework's WAV writer writes
// 32-bit files as float only). The stream must be seekable: the chunk sizes
// are filled in when the writer is destroyed.
//
// Like the framework's writer, it keeps room in the header for a "ds64"
// chunk (as a "JUNK" chunk) so that a file that outgrows the 32-bit sizes of
// a RIFF file (4 GiB, about 6.2 hours of stereo at 48 kHz) is finished as an
// RF64 file in place, with its 64-bit sizes in "ds64".
class Int32WavWriter : public juce::AudioFormatWriter
{
public:
    Int32WavWriter (std::unique_ptr<juce::OutputStream> stream, double sampleRate, int numChannels);
    ~Int32WavWriter() override;

    bool write (const int** samples, int numSamples) override;
    bool flush() override;

    // Every header is this long, whatever the data size.
    static constexpr int headerSize = 80;

    // The header for `dataBytes` bytes of sample data: RIFF while the RIFF
    // size fits in 32 bits, RF64 beyond.
    static juce::MemoryBlock headerFor (juce::uint64 dataBytes, unsigned int numChannels, double sampleRate);

private:
    void writeHeader();

    juce::int64 headerPosition = 0;
    juce::uint64 dataBytes = 0;
    bool failed = false;
    juce::HeapBlock<char> scratch;
    size_t scratchSize = 0;
};

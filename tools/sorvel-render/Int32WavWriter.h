#pragma once

#include <memory>

#include <juce_audio_formats/juce_audio_formats.h>

// Writes 32-bit integer PCM WAV data (the framework's WAV writer writes
// 32-bit files as float only). The stream must be seekable: the chunk sizes
// are filled in when the writer is destroyed.
class Int32WavWriter : public juce::AudioFormatWriter
{
public:
    Int32WavWriter (std::unique_ptr<juce::OutputStream> stream, double sampleRate, int numChannels);
    ~Int32WavWriter() override;

    bool write (const int** samples, int numSamples) override;
    bool flush() override;

private:
    void writeHeader();

    juce::int64 headerPosition = 0;
    juce::uint64 dataBytes = 0;
    bool failed = false;
    juce::HeapBlock<char> scratch;
    size_t scratchSize = 0;
};

#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// Where an offline render takes its input from.
class SampleSource
{
public:
    virtual ~SampleSource() = default;

    // Fills channels 0..numChannels-1 of `dest`, samples 0..numSamples-1,
    // with the input from sample `start` on; silence past the end.
    virtual void read (juce::AudioBuffer<float>& dest, int numChannels, juce::int64 start, int numSamples) = 0;
};

// Where an offline render puts its output.
class SampleSink
{
public:
    virtual ~SampleSink() = default;

    // Takes samples [offset, offset + numSamples) of every channel of
    // `source`. Throws ToolError (renderFailed) when it cannot.
    virtual void write (const juce::AudioBuffer<float>& source, int offset, int numSamples) = 0;
};

class ReaderSource : public SampleSource
{
public:
    explicit ReaderSource (juce::AudioFormatReader& r) : reader (r) {}
    void read (juce::AudioBuffer<float>& dest, int numChannels, juce::int64 start, int numSamples) override;

private:
    juce::AudioFormatReader& reader;
};

class BufferSource : public SampleSource
{
public:
    explicit BufferSource (const juce::AudioBuffer<float>& b) : buffer (b) {}
    void read (juce::AudioBuffer<float>& dest, int numChannels, juce::int64 start, int numSamples) override;

private:
    const juce::AudioBuffer<float>& buffer;
};

// Writes into an audio file writer, counting the samples beyond full scale
// that an integer format has to clip.
class WriterSink : public SampleSink
{
public:
    WriterSink (juce::AudioFormatWriter& w, bool clipsAtFullScale) : writer (w), countClips (clipsAtFullScale) {}
    void write (const juce::AudioBuffer<float>& source, int offset, int numSamples) override;

    juce::int64 clippedSamples = 0;

private:
    juce::AudioFormatWriter& writer;
    bool countClips;
};

// Appends to a buffer that grows as needed.
class BufferSink : public SampleSink
{
public:
    explicit BufferSink (int numChannels) : buffer (numChannels, 0) {}
    void write (const juce::AudioBuffer<float>& source, int offset, int numSamples) override;

    juce::AudioBuffer<float> buffer;
    int length = 0;
};

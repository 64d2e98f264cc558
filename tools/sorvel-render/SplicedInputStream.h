#pragma once

#include <memory>

#include <juce_core/juce_core.h>

// A stream of a block of bytes followed by a region of another stream: a
// file's samples behind a header made for them.
class SplicedInputStream : public juce::InputStream
{
public:
    SplicedInputStream (juce::MemoryBlock head, std::unique_ptr<juce::InputStream> source, juce::int64 regionStart,
                        juce::int64 regionLength);

    juce::int64 getTotalLength() override;
    bool isExhausted() override;
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override;
    bool setPosition (juce::int64 newPosition) override;

private:
    juce::MemoryBlock head;
    std::unique_ptr<juce::InputStream> source;
    juce::int64 regionStart, regionLength, position = 0;
};

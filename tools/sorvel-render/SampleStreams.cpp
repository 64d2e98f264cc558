/*
 * Moves blocks of float samples between an offline render and either audio files or memory. The
 * sources read from an absolute sample position and pad with silence, so a render may ask for more
 * than its input holds. The sinks have no position argument and append, so blocks must reach them
 * in order. File failures end in a ToolError.
 */
#include "SampleStreams.h"

#include "ToolError.h"

void ReaderSource::read (juce::AudioBuffer<float>& dest, int numChannels, juce::int64 start, int numSamples)
{
    jassert (numChannels <= (int) reader.numChannels);
    juce::ignoreUnused (numChannels);

    // The reader fills what lies past the end of the file with silence.
    if (! reader.read (&dest, 0, numSamples, start, true, true))
        throw ToolError (ExitCode::renderFailed, "reading the input file failed part-way");
}

void BufferSource::read (juce::AudioBuffer<float>& dest, int numChannels, juce::int64 start, int numSamples)
{
    // With 100 samples held, start 90 and numSamples 32 give 10 to copy and 22 to clear. A start
    // past the end makes the difference negative, which the limit turns into 0.
    const auto available = (int) juce::jlimit<juce::int64> (0, numSamples, buffer.getNumSamples() - start);

    for (int c = 0; c < numChannels; ++c)
    {
        if (available > 0)
            dest.copyFrom (c, 0, buffer, c, (int) start, available);

        if (available < numSamples)
            dest.clear (c, available, numSamples - available);
    }
}

void WriterSink::write (const juce::AudioBuffer<float>& source, int offset, int numSamples)
{
    if (countClips)
        for (int c = 0; c < source.getNumChannels(); ++c)
        {
            const auto* data = source.getReadPointer (c, offset);

            for (int i = 0; i < numSamples; ++i)
                if (std::abs (data[i]) > 1.0f)
                    ++clippedSamples;
        }

    if (! writer.writeFromAudioSampleBuffer (source, offset, numSamples))
        throw ToolError (ExitCode::renderFailed, "writing the output failed (is the disk full?)");
}

void BufferSink::write (const juce::AudioBuffer<float>& source, int offset, int numSamples)
{
    // At least doubling keeps reallocations rare: blocks of 512 grow the buffer to 512, 1024, then
    // 2048. So it can be longer than what was written, and only `length` tells where the valid
    // samples end.
    if (length + numSamples > buffer.getNumSamples())
        buffer.setSize (buffer.getNumChannels(), juce::jmax (length + numSamples, buffer.getNumSamples() * 2), true);

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        buffer.copyFrom (c, length, source, c, offset, numSamples);

    length += numSamples;
}

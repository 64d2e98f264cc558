/*
 * Carries a sample format from a reader to a new writer, so that an output can match its input.
 * formatOf() gathers the fields, createWriter() chooses a writer by them and describe() turns them
 * into text for people.
 */
#include "WavFiles.h"

#include "Int32WavWriter.h"

namespace WavFiles
{
SampleFormat formatOf (const juce::AudioFormatReader& reader)
{
    SampleFormat format;
    format.sampleRate = reader.sampleRate;
    format.channels = (int) reader.numChannels;
    format.bitsPerSample = (int) reader.bitsPerSample;
    format.isFloat = reader.usesFloatingPointData;
    format.metadata = reader.metadataValues;
    return format;
}

std::unique_ptr<juce::AudioFormatWriter> createWriter (std::unique_ptr<juce::OutputStream> stream,
                                                       const SampleFormat& format)
{
    // Bit depth alone does not decide: 32-bit float goes to the framework's writer below.
    if (format.bitsPerSample == 32 && ! format.isFloat)
        return std::make_unique<Int32WavWriter> (std::move (stream), format.sampleRate, format.channels);

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), format.sampleRate, (unsigned int) format.channels,
                             format.bitsPerSample, format.metadata, 0));

    // createWriterFor() takes a raw pointer and owns the stream only on success. Releasing earlier
    // would leak it on failure, and not releasing would delete it twice. A null writer is passed
    // on to the caller.
    if (writer != nullptr)
        stream.release(); // now owned by the writer

    return writer;
}

juce::String describe (const SampleFormat& format)
{
    return juce::String (format.channels == 1 ? "mono" : "stereo") + ", " + juce::String (juce::roundToInt (format.sampleRate))
         + " Hz, " + juce::String (format.bitsPerSample) + "-bit" + (format.isFloat ? " float" : "");
}
} // namespace WavFiles

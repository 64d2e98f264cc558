#include "WavFiles.h"

#include "Console.h"
#include "Int32WavWriter.h"
#include "ToolError.h"
#include "WavDataChunk.h"

namespace WavFiles
{
namespace
{
juce::String samples (juce::int64 count)
{
    return juce::String (count) + (count == 1 ? " sample" : " samples");
}

// Trims the reader's length (which is the header's word) to the whole sample
// frames the file holds; see `open`.
void fitLengthToFile (juce::AudioFormatReader& reader, const juce::File& file)
{
    juce::FileInputStream stream (file);
    const auto chunk = stream.openedOk() ? WavDataChunk::find (stream) : std::nullopt;
    const auto frameBytes = (juce::int64) reader.numChannels * (juce::int64) (reader.bitsPerSample / 8);

    // The walk finds the chunk the reader found, so that the sizes agree;
    // should they not, the reader's word stands.
    if (! chunk || frameBytes <= 0 || chunk->claimedBytes / frameBytes != reader.lengthInSamples)
        return;

    const auto path = file.getFullPathName();
    const auto claimed = reader.lengthInSamples;
    const auto held = chunk->heldBytes / frameBytes;

    if (chunk->sizeIsPlaceholder)
    {
        if (held == 0)
            throw ToolError (ExitCode::inputUnreadable,
                             path + " holds no audio data, and its header gives no data size (a recording never finished?)");

        Console::warning ("the header of " + path + " gives no data size (a recording never finished?); rendering the "
                          + samples (held) + " the file holds");
        reader.lengthInSamples = held;
    }
    else if (claimed > held)
    {
        if (held == 0)
            throw ToolError (ExitCode::inputUnreadable, path + " holds no audio data, though its header claims "
                                                            + samples (claimed) + " (a damaged or cut-short file)");

        Console::warning (path + " is shorter than its header says: it holds " + samples (held) + " of the "
                          + juce::String (claimed) + " claimed; rendering the " + samples (held) + " it holds");
        reader.lengthInSamples = held;
    }
}
} // namespace

std::unique_ptr<juce::AudioFormatReader> open (const juce::File& file)
{
    const auto path = file.getFullPathName();

    if (file.isDirectory())
        throw ToolError (ExitCode::inputUnreadable, "the input is a folder, not a WAV file: " + path);

    if (! file.existsAsFile())
        throw ToolError (ExitCode::inputUnreadable, "input file not found: " + path);

    auto stream = std::make_unique<juce::FileInputStream> (file);

    if (! stream->openedOk())
        throw ToolError (ExitCode::inputUnreadable,
                         "cannot open " + path + ": " + stream->getStatus().getErrorMessage());

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream.release(), true));

    if (reader == nullptr)
        throw ToolError (ExitCode::inputUnreadable, "not a WAV file, or a damaged one: " + path);

    if (reader->numChannels < 1 || reader->numChannels > 2)
        throw ToolError (ExitCode::inputUnreadable, path + " has " + juce::String (reader->numChannels)
                                                        + " channels; sorvel-render takes mono or stereo files");

    const auto bits = (int) reader->bitsPerSample;

    if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
        throw ToolError (ExitCode::inputUnreadable,
                         path + " has " + juce::String (bits) + "-bit samples; sorvel-render takes 8, 16, 24 or 32 bits");

    if (reader->sampleRate < 1000.0 || reader->sampleRate > 768000.0)
        throw ToolError (ExitCode::inputUnreadable,
                         path + " claims a sample rate of " + juce::String (reader->sampleRate) + " Hz");

    fitLengthToFile (*reader, file);
    return reader;
}

WavFormat formatOf (const juce::AudioFormatReader& reader)
{
    WavFormat format;
    format.sampleRate = reader.sampleRate;
    format.channels = (int) reader.numChannels;
    format.bitsPerSample = (int) reader.bitsPerSample;
    format.isFloat = reader.usesFloatingPointData;
    format.metadata = reader.metadataValues;
    return format;
}

std::unique_ptr<juce::AudioFormatWriter> createWriter (std::unique_ptr<juce::OutputStream> stream,
                                                       const WavFormat& format)
{
    if (format.bitsPerSample == 32 && ! format.isFloat)
        return std::make_unique<Int32WavWriter> (std::move (stream), format.sampleRate, format.channels);

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), format.sampleRate, (unsigned int) format.channels,
                             format.bitsPerSample, format.metadata, 0));

    if (writer != nullptr)
        stream.release(); // now owned by the writer

    return writer;
}

juce::String describe (const WavFormat& format)
{
    return juce::String (format.channels == 1 ? "mono" : "stereo") + ", " + juce::String (juce::roundToInt (format.sampleRate))
         + " Hz, " + juce::String (format.bitsPerSample) + "-bit" + (format.isFloat ? " float" : "");
}
} // namespace WavFiles

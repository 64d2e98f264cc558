#include "Int32WavWriter.h"

Int32WavWriter::Int32WavWriter (std::unique_ptr<juce::OutputStream> stream, double rate, int channels)
    : juce::AudioFormatWriter (stream.release(), "WAV file", rate, (unsigned int) channels, 32)
{
    usesFloatingPointData = false;
    headerPosition = output->getPosition();
    writeHeader();
}

Int32WavWriter::~Int32WavWriter()
{
    if (output != nullptr && ! failed)
    {
        if ((dataBytes & 1) != 0)
            output->writeByte (0);

        output->setPosition (headerPosition);
        writeHeader();
        output->flush();
    }
}

void Int32WavWriter::writeHeader()
{
    const auto blockAlign = (int) numChannels * 4;
    const auto dataSize = (juce::uint32) juce::jmin<juce::uint64> (dataBytes, 0xfffffff0u);

    output->write ("RIFF", 4);
    output->writeInt ((int) (36 + dataSize + (dataSize & 1)));
    output->write ("WAVEfmt ", 8);
    output->writeInt (16);
    output->writeShort (1); // integer PCM
    output->writeShort ((short) numChannels);
    output->writeInt ((int) sampleRate);
    output->writeInt ((int) sampleRate * blockAlign);
    output->writeShort ((short) blockAlign);
    output->writeShort (32);
    output->write ("data", 4);
    output->writeInt ((int) dataSize);
}

bool Int32WavWriter::write (const int** samples, int numSamples)
{
    const auto bytes = (size_t) numSamples * numChannels * 4;

    if (scratchSize < bytes)
    {
        scratch.malloc (bytes);
        scratchSize = bytes;
    }

    auto* out = reinterpret_cast<juce::uint32*> (scratch.get());

    for (int i = 0; i < numSamples; ++i)
        for (unsigned int c = 0; c < numChannels; ++c)
            *out++ = juce::ByteOrder::swapIfBigEndian ((juce::uint32) (samples[c] != nullptr ? samples[c][i] : 0));

    if (! output->write (scratch.get(), bytes))
    {
        failed = true;
        return false;
    }

    dataBytes += bytes;
    return true;
}

bool Int32WavWriter::flush()
{
    output->flush();
    return ! failed;
}

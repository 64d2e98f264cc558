/*
 * Writes interleaved, little-endian 32-bit samples behind a fixed-length header that is written
 * twice: by the constructor with a data size of zero, to reserve its place, and by the destructor
 * once the byte count is known. write() adds to that count only after the stream has taken the
 * whole block, and one failed write keeps the destructor from touching the header again.
 */
#include "Int32WavWriter.h"

// The base class takes over the released stream and deletes it in its own destructor, which runs
// after this class's, so the stream is still there for the final header.
Int32WavWriter::Int32WavWriter (std::unique_ptr<juce::OutputStream> stream, double rate, int channels)
    : juce::AudioFormatWriter (stream.release(), "WAV file", rate, (unsigned int) channels, 32)
{
    // The base class's helpers go by this flag to tell whether the int pointers given to write()
    // really hold floats.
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

juce::MemoryBlock Int32WavWriter::headerFor (juce::uint64 bytes, unsigned int channels, double rate)
{
    constexpr juce::uint64 largest32 = 0xffffffffu;
    constexpr int sizeFieldsChunk = 28; // ds64: RIFF size, data size, frame count, table length

    const auto blockAlign = (int) channels * 4;
    const auto pad = bytes & 1;
    // The RIFF size leaves out the eight bytes of its own tag and size field: 800 bytes of samples
    // give 4 + 36 + 24 + 8 + 800 = 872, in a file of 880.
    const juce::uint64 riffSize = 4 + (8 + sizeFieldsChunk) + (8 + 16) + 8 + bytes + pad;
    const bool rf64 = riffSize > largest32;

    juce::MemoryOutputStream header;
    header.write (rf64 ? "RF64" : "RIFF", 4);
    // In RF64 a 32-bit size of -1 (all bits set) sends the reader to "ds64" for the real one.
    header.writeInt (rf64 ? -1 : (int) (juce::uint32) riffSize);
    header.write ("WAVE", 4);

    header.write (rf64 ? "ds64" : "JUNK", 4);
    header.writeInt (sizeFieldsChunk);

    if (rf64)
    {
        header.writeInt64 ((juce::int64) riffSize);
        header.writeInt64 ((juce::int64) bytes);
        header.writeInt64 ((juce::int64) (bytes / (juce::uint64) blockAlign));
        header.writeInt (0); // no table of other chunk sizes
    }
    else
    {
        // The filler is as long as the "ds64" contents, so rewriting the header as either kind
        // never moves or overwrites the samples.
        header.writeRepeatedByte (0, sizeFieldsChunk);
    }

    header.write ("fmt ", 4);
    header.writeInt (16);
    header.writeShort (1); // integer PCM
    header.writeShort ((short) channels);
    header.writeInt ((int) rate);
    header.writeInt ((int) rate * blockAlign);
    header.writeShort ((short) blockAlign);
    header.writeShort (32);

    header.write ("data", 4);
    header.writeInt (rf64 ? -1 : (int) (juce::uint32) bytes);

    jassert (header.getDataSize() == (size_t) headerSize);
    return header.getMemoryBlock();
}

void Int32WavWriter::writeHeader()
{
    const auto header = headerFor (dataBytes, numChannels, sampleRate);
    output->write (header.getData(), header.getSize());
}

bool Int32WavWriter::write (const int** samples, int numSamples)
{
    const auto bytes = (size_t) numSamples * numChannels * 4;

    // The buffer only grows. Its old contents need not survive, as the loop below fills every byte
    // that is written out.
    if (scratchSize < bytes)
    {
        scratch.malloc (bytes);
        scratchSize = bytes;
    }

    // A channel whose pointer is null is written as silence.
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

// sorvel-render's 32-bit integer WAV writer: the header it writes for every
// data size, up to and past the 4 GiB a RIFF file can describe, checked
// without writing that much, and read back by the framework's WAV reader.
#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

// The writer is part of the tool, not of a library the tests link.
#include "../../tools/sorvel-render/Int32WavWriter.cpp"

namespace
{
juce::uint32 le32 (const juce::MemoryBlock& b, size_t at)
{
    return juce::ByteOrder::littleEndianInt (static_cast<const char*> (b.getData()) + at);
}

juce::uint64 le64 (const juce::MemoryBlock& b, size_t at)
{
    return juce::ByteOrder::littleEndianInt64 (static_cast<const char*> (b.getData()) + at);
}

juce::String tag (const juce::MemoryBlock& b, size_t at)
{
    return juce::String (static_cast<const char*> (b.getData()) + at, 4);
}

// A reader over a header followed by a little real sample data.
std::unique_ptr<juce::AudioFormatReader> readerFor (const juce::MemoryBlock& header, int frames, int channels)
{
    juce::MemoryBlock file (header);
    file.append (std::vector<char> ((size_t) (frames * channels * 4), 1).data(), (size_t) (frames * channels * 4));
    return std::unique_ptr<juce::AudioFormatReader> (
        juce::WavAudioFormat().createReaderFor (new juce::MemoryInputStream (file, true), true));
}
} // namespace

// Stereo at 48 kHz: 8 bytes a frame. The RIFF size counts everything after
// its own field: "WAVE", the 36-byte size chunk, the fmt chunk (24) and the
// data chunk's header (8), 72 bytes, plus the data.
TEST (Int32WavWriterHeader, RiffUpToTheLastSizeItCanHoldThenRf64)
{
    constexpr juce::uint64 lastRiff = 0xffffffffull - 72 - (0xffffffffull - 72) % 8; // 4294967216
    const struct { juce::uint64 dataBytes; bool rf64; } cases[] = {
        { 0, false },
        { 8ull * 48000 * 3600, false },   // an hour
        { lastRiff, false },
        { lastRiff + 8, true },
        { 0xfffffff8ull, true },          // where the old header capped the data size
        { 8ull * 48000 * 3600 * 7, true } // seven hours
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.dataBytes);
        const auto header = Int32WavWriter::headerFor (c.dataBytes, 2, 48000.0);
        ASSERT_EQ (header.getSize(), (size_t) Int32WavWriter::headerSize);

        EXPECT_EQ (tag (header, 0), c.rf64 ? "RF64" : "RIFF");
        EXPECT_EQ (tag (header, 8), "WAVE");
        EXPECT_EQ (tag (header, 12), c.rf64 ? "ds64" : "JUNK");
        EXPECT_EQ (le32 (header, 16), 28u);
        EXPECT_EQ (tag (header, 48), "fmt ");
        EXPECT_EQ (le32 (header, 52), 16u);
        EXPECT_EQ (le32 (header, 60), 48000u);
        EXPECT_EQ (le32 (header, 64), 48000u * 8u);
        EXPECT_EQ (tag (header, 72), "data");

        if (c.rf64)
        {
            EXPECT_EQ (le32 (header, 4), 0xffffffffu);
            EXPECT_EQ (le64 (header, 20), 72 + c.dataBytes);
            EXPECT_EQ (le64 (header, 28), c.dataBytes);
            EXPECT_EQ (le64 (header, 36), c.dataBytes / 8);
            EXPECT_EQ (le32 (header, 44), 0u);
            EXPECT_EQ (le32 (header, 76), 0xffffffffu);
        }
        else
        {
            EXPECT_EQ ((juce::uint64) le32 (header, 4), 72 + c.dataBytes);
            EXPECT_EQ ((juce::uint64) le32 (header, 76), c.dataBytes);
        }

        // The framework's reader takes both forms and finds the length the
        // header gives.
        const auto reader = readerFor (header, 16, 2);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ ((juce::uint64) reader->lengthInSamples, c.dataBytes / 8);
        EXPECT_EQ (reader->bitsPerSample, 32u);
        EXPECT_FALSE (reader->usesFloatingPointData);
    }
}

// A whole (small) file through the writer: samples come back exactly.
TEST (Int32WavWriterHeader, AWrittenFileReadsBackSampleForSample)
{
    juce::MemoryBlock file;
    const int left[] = { 0, 1, -1, 2147483647, (int) 0x80000000, 123456789 };
    const int right[] = { 7, -7, 70000, -70000, 0, 1 };
    {
        Int32WavWriter writer (std::make_unique<juce::MemoryOutputStream> (file, false), 44100.0, 2);
        const int* channels[] = { left, right };
        ASSERT_TRUE (writer.write (channels, 6));
    }
    EXPECT_EQ (file.getSize(), (size_t) Int32WavWriter::headerSize + 6 * 8);

    std::unique_ptr<juce::AudioFormatReader> reader (
        juce::WavAudioFormat().createReaderFor (new juce::MemoryInputStream (file, false), true));
    ASSERT_NE (reader, nullptr);
    ASSERT_EQ (reader->lengthInSamples, 6);
    int l[6] = {}, r[6] = {};
    int* out[] = { l, r, nullptr };
    ASSERT_TRUE (reader->read (out, 2, 0, 6, false));
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (l[i], left[i]);
        EXPECT_EQ (r[i], right[i]);
    }
}

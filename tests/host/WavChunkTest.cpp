// sorvel-render on WAV files of many chunk layouts: empty chunks of every
// kind before and after the format chunk, odd sizes with and without their
// pad byte, sizes past the end of the file, RF64 files with damaged ds64
// chunks. A layout it can follow renders exactly as the plain file of the
// same audio does; one it cannot is refused with exit status 3 and its fault.
#include <gtest/gtest.h>

#include "RenderToolRun.h"
#include "TestPaths.h"
#include "ToolMessageCheck.h"
#include "ToolTestFolder.h"

#include <cmath>
#include <string>
#include <vector>

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
juce::File testFolder()
{
    return sorvel::test::freshTestFolder ("wav-chunks");
}

constexpr juce::int64 trueSize = -1;

// Bytes are kept in std::string: the case tables live until the program
// ends, past the framework's leak check of its own types.
using Bytes = std::string;

Bytes bytesOf (const juce::MemoryOutputStream& out)
{
    return Bytes (static_cast<const char*> (out.getData()), out.getDataSize());
}

// One chunk as it goes into the file: its name, the size its header gives
// (trueSize: its body's), its body and whether the pad byte after an odd
// body is written.
struct Chunk
{
    std::string name;
    Bytes body;
    juce::int64 sizeField = trueSize;
    bool padded = true;
};

struct Format
{
    int channels = 2;
    int bits = 16;
};

constexpr int framesHeld = 1000;

Bytes formatBody (Format f)
{
    juce::MemoryOutputStream out;
    const auto frameBytes = f.channels * f.bits / 8;
    out.writeShort (1);
    out.writeShort ((short) f.channels);
    out.writeInt (48000);
    out.writeInt (48000 * frameBytes);
    out.writeShort ((short) frameBytes);
    out.writeShort ((short) f.bits);
    return bytesOf (out);
}

// A quiet tone; 8-bit samples are unsigned.
Bytes samples (Format f, int frames)
{
    juce::MemoryOutputStream out;

    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < f.channels; ++c)
        {
            const auto value = std::sin (0.05 * i + c);

            if (f.bits == 8)
                out.writeByte ((char) (juce::uint8) (128 + std::lround (40.0 * value)));
            else
                out.writeShort ((short) std::lround (3000.0 * value));
        }

    return bytesOf (out);
}

Chunk fmt (Format f = {}) { return { "fmt ", formatBody (f) }; }
Chunk data (Format f = {}, int frames = framesHeld, juce::int64 sizeField = trueSize) { return { "data", samples (f, frames), sizeField }; }

// A chunk of `bytes` filler bytes (a LIST is given a well-formed INFO list).
Chunk other (const char* name, int bytes, juce::int64 sizeField = trueSize, bool padded = true)
{
    return { name, Bytes ((size_t) bytes, 'x'), sizeField, padded };
}

// LIST INFO with one odd-length text: the chunk has an odd size, 15 bytes.
Chunk oddList()
{
    juce::MemoryOutputStream body;
    body.write ("INFOISFT", 8);
    body.writeInt (3);
    body.write ("abc", 3);
    return { "LIST", bytesOf (body) };
}

Chunk garbage (int bytes)
{
    return { "", Bytes ((size_t) bytes, '\xff') }; // written as raw bytes, no header
}

struct Ds64
{
    juce::int64 riffSize = trueSize;
    juce::int64 dataSize = trueSize;
    juce::int64 chunkSize = 28;
};

struct Layout
{
    const char* name;
    std::vector<Chunk> chunks;
    Format format {};
    const char* form = "RIFF";          // or "RF64", "BW64": then a ds64 chunk comes first ("RF64 without ds64": none)
    Ds64 ds64 {};
    juce::int64 riffSize = trueSize;
    int exitCode = 0;
    int frames = framesHeld;            // the output's length
    const char* message = nullptr;      // part of what the tool prints (nullptr: no warning)
};

void PrintTo (const Layout& l, std::ostream* os) { *os << l.name; }

juce::MemoryBlock chunkBytes (const Chunk& c)
{
    juce::MemoryOutputStream out;

    if (c.name.empty())
    {
        out.write (c.body.data(), c.body.size());
        return out.getMemoryBlock();
    }

    out.write (c.name.data(), 4);
    out.writeInt ((int) (juce::uint32) (c.sizeField == trueSize ? (juce::int64) c.body.size() : c.sizeField));
    out.write (c.body.data(), c.body.size());

    if (c.padded && (c.body.size() & 1) != 0)
        out.writeByte (0);

    return out.getMemoryBlock();
}

juce::MemoryBlock fileOf (const Layout& l)
{
    juce::MemoryOutputStream chunks;
    juce::int64 dataBytes = 0;

    for (const auto& c : l.chunks)
    {
        chunks << chunkBytes (c);
        if (c.name == "data")
            dataBytes = (juce::int64) c.body.size();
    }

    const bool is64 = juce::String (l.form) != "RIFF";
    const bool withDs64 = is64 && ! juce::String (l.form).contains ("without");
    const auto ds64Bytes = withDs64 ? 8 + 28 : 0;
    const auto riffSize = 4 + ds64Bytes + (juce::int64) chunks.getDataSize();

    juce::MemoryOutputStream out;
    out.write (l.form, 4);
    out.writeInt (is64 ? -1 : (int) (juce::uint32) (l.riffSize == trueSize ? riffSize : l.riffSize));
    out.write ("WAVE", 4);

    if (withDs64)
    {
        out.write ("ds64", 4);
        out.writeInt ((int) l.ds64.chunkSize);
        out.writeInt64 (l.ds64.riffSize == trueSize ? riffSize : l.ds64.riffSize);
        out.writeInt64 (l.ds64.dataSize == trueSize ? dataBytes : l.ds64.dataSize);
        out.writeInt64 (dataBytes / (l.format.channels * l.format.bits / 8));
        out.writeInt (0);
    }

    out << chunks.getMemoryBlock();
    return out.getMemoryBlock();
}

struct Rendered
{
    sorvel::test::ToolResult run;
    juce::AudioBuffer<float> audio;
    bool outputExists = false;
};

Rendered render (const juce::File& folder, const juce::String& name, const juce::MemoryBlock& file)
{
    const auto input = folder.getChildFile (name + ".wav");
    const auto output = folder.getChildFile (name + "-out.wav");
    EXPECT_TRUE (input.replaceWithData (file.getData(), file.getSize()));

    Rendered r;
    r.run = sorvel::test::runRenderTool ({ input.getFullPathName(), output.getFullPathName() }, 60.0);
    r.outputExists = output.exists();

    if (! r.outputExists)
        return r;

    if (std::unique_ptr<juce::AudioFormatReader> reader (
            juce::WavAudioFormat().createReaderFor (new juce::FileInputStream (output), true));
        reader != nullptr)
    {
        r.audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&r.audio, 0, (int) reader->lengthInSamples, 0, true, true);
    }

    return r;
}

// The plain file (fmt, data) of a format, rendered.
juce::AudioBuffer<float> plainRender (const juce::File& folder, Format f)
{
    Layout plain { "plain", { fmt (f), data (f) }, f };
    auto r = render (folder, "plain", fileOf (plain));
    EXPECT_EQ (r.run.exitCode, 0) << r.run.output;
    return r.audio;
}

class WavChunkLayouts : public ::testing::TestWithParam<Layout>
{
};
} // namespace

TEST_P (WavChunkLayouts, RenderAsThePlainFileOrAreRefusedWithTheirFault)
{
    const auto& layout = GetParam();
    const auto folder = testFolder();
    const auto r = render (folder, "in", fileOf (layout));

    ASSERT_TRUE (r.run.finished) << r.run.describe();
    EXPECT_EQ (r.run.exitCode, layout.exitCode) << r.run.output;

    sorvel::test::expectMessageOrNoWarning (r.run.output, layout.message);

    if (layout.exitCode != 0)
    {
        EXPECT_FALSE (r.outputExists);
        return;
    }

    ASSERT_EQ (r.audio.getNumSamples(), layout.frames);
    const auto plain = plainRender (folder, layout.format);
    ASSERT_EQ (r.audio.getNumChannels(), plain.getNumChannels());

    for (int c = 0; c < plain.getNumChannels(); ++c)
        for (int i = 0; i < layout.frames; ++i)
            ASSERT_EQ (r.audio.getSample (c, i), plain.getSample (c, i)) << "channel " << c << ", sample " << i;
}

namespace
{
const Format mono8 { 1, 8 };
constexpr juce::int64 beyond = 100000;

std::vector<Layout> layouts()
{
    return {
        // Empty chunks are stepped over, whatever their name and place.
        { "EmptyJunkBeforeFmt", { other ("JUNK", 0), fmt(), data() } },
        { "EmptyJunkBetweenFmtAndData", { fmt(), other ("JUNK", 0), data() } },
        { "EmptyPadChunk", { fmt(), other ("PAD ", 0), data() } },
        { "EmptyListBeforeFmt", { other ("LIST", 0), fmt(), data() } },
        { "EmptyListBeforeData", { fmt(), other ("LIST", 0), data() } },
        { "EmptyBextAndFactChunks", { fmt(), other ("bext", 0), other ("fact", 0), data() } },
        { "EmptyUnknownChunkAfterData", { fmt(), data(), other ("abcd", 0) } },
        { "EmptyChunksEverywhere",
          { other ("JUNK", 0), fmt(), other ("PAD ", 0), other ("LIST", 0), other ("junk", 0), data(), other ("JUNK", 0) } },

        // Odd sizes: the pad byte is stepped over, and its absence after a
        // writer that forgot it is seen.
        { "OddJunkWithItsPadByte", { fmt(), other ("JUNK", 3), data() } },
        { "OddJunkBeforeFmtWithItsPadByte", { other ("JUNK", 7), fmt(), data() } },
        { "OddListInfoBeforeData", { fmt(), oddList(), data() } },
        { "OddListInfoAfterData", { fmt(), data(), oddList() } },
        { "OddDataWithItsPadByteThenAList", { fmt (mono8), data (mono8, 999), oddList() }, mono8, "RIFF", {}, trueSize, 0, 999 },
        { "OddDataEndingTheFileWithoutPadByte", { fmt (mono8), Chunk { "data", samples (mono8, 999), trueSize, false } },
          mono8, "RIFF", {}, trueSize, 0, 999 },
        { "OddJunkWithoutItsPadByte", { fmt(), other ("JUNK", 3, trueSize, false), data() } },
        { "OddDataWithoutItsPadByteThenAList", { fmt (mono8), Chunk { "data", samples (mono8, 999), trueSize, false }, oddList() },
          mono8, "RIFF", {}, trueSize, 0, 999 },

        // Sizes past the end of the file before the audio: refused.
        { "JunkPastTheEndBeforeFmt", { other ("JUNK", 10, beyond), fmt(), data() }, {}, "RIFF", {}, trueSize, 3, 0,
          "is a damaged WAV file: its 'JUNK' chunk at byte 12 claims 100000 bytes, past the end of the file" },
        { "JunkPastTheEndBeforeData", { fmt(), other ("JUNK", 10, beyond), data() }, {}, "RIFF", {}, trueSize, 3, 0,
          "its 'JUNK' chunk at byte 36 claims 100000 bytes, past the end of the file" },
        { "PadChunkPastTheEnd", { fmt(), other ("PAD ", 0, 0xfffffff0), data() }, {}, "RIFF", {}, trueSize, 3, 0,
          "its 'PAD ' chunk at byte 36 claims 4294967280 bytes" },
        { "FmtPastTheEnd", { Chunk { "fmt ", formatBody ({}), beyond }, data() }, {}, "RIFF", {}, trueSize, 3, 0,
          "its 'fmt ' chunk at byte 12 claims 100000 bytes, past the end of the file" },
        { "BytesThatAreNoChunkBeforeData", { fmt(), garbage (6), data() }, {}, "RIFF", {}, trueSize, 3, 0,
          "the bytes at byte 36 are not a chunk" },
        // ... and after it, where the audio is all there, ignored with a warning.
        { "ListPastTheEndAfterData", { fmt(), data(), other ("LIST", 10, beyond) }, {}, "RIFF", {}, trueSize, 0, framesHeld,
          "its 'LIST' chunk after the audio data claims 100000 bytes, past the end of the file; it is ignored" },

        // Chunks missing, or the RIFF size ending before the data.
        { "NoFormatChunk", { other ("JUNK", 4), data() }, {}, "RIFF", {}, trueSize, 3, 0, "it has no format chunk" },
        { "FormatChunkTooShort", { Chunk { "fmt ", Bytes (8, '\0') }, data() }, {}, "RIFF", {}, trueSize, 3, 0,
          "its format chunk is too short (8 bytes)" },
        { "NoDataChunk", { fmt(), other ("JUNK", 0), other ("LIST", 4) }, {}, "RIFF", {}, trueSize, 3, 0, "it has no data chunk" },
        { "RiffSizeEndsBeforeTheData", { fmt(), other ("JUNK", 0), data() }, {}, "RIFF", {}, 4 + 24, 3, 0,
          "its RIFF size (28 bytes) ends before its data chunk, at byte 44" },

        // An empty data chunk: nothing to render, unless audio follows it
        // (a recorder's placeholder size).
        { "EmptyDataChunk", { fmt(), data ({}, 0), other ("LIST", 4) }, {}, "RIFF", {}, trueSize, 3, 0,
          "holds no audio: its data chunk is empty" },
        { "EmptyDataChunkFollowedByAudio", { fmt(), data ({}, framesHeld, 0) }, {}, "RIFF", {}, trueSize, 0, framesHeld,
          "gives no data size" },

        // RF64 and BW64: the ds64 chunk holds the sizes.
        { "Rf64WithEmptyChunks", { other ("JUNK", 0), fmt(), other ("PAD ", 0), Chunk { "data", samples ({}, framesHeld), 0xffffffff } },
          {}, "RF64" },
        { "Bw64", { fmt(), Chunk { "data", samples ({}, framesHeld), 0xffffffff } }, {}, "BW64" },
        { "Rf64NegativeDataSize", { fmt(), data() }, {}, "RF64", { trueSize, -4000 }, trueSize, 3, 0,
          "is a damaged WAV file: its ds64 chunk gives a negative data size (-4000)" },
        { "Rf64DataSizeWithTheTopBitSet", { fmt(), data() }, {}, "RF64", { trueSize, std::numeric_limits<juce::int64>::min() },
          trueSize, 3, 0, "its ds64 chunk gives a negative data size (-9223372036854775808)" },
        { "Rf64NegativeRiffSize", { fmt(), data() }, {}, "RF64", { -5, trueSize }, trueSize, 3, 0,
          "its ds64 chunk gives a negative RIFF size (-5)" },
        { "Rf64Ds64TooShort", { fmt(), data() }, {}, "RF64", { trueSize, trueSize, 8 }, trueSize, 3, 0,
          "its ds64 chunk is too short for its sizes (8 bytes)" },
        { "Rf64Ds64PastTheEnd", { fmt(), data() }, {}, "RF64", { trueSize, trueSize, beyond }, trueSize, 3, 0,
          "its ds64 chunk claims 100000 bytes, past the end of the file" },
        { "Rf64WithoutDs64", { fmt(), data() }, {}, "RF64 without ds64", {}, trueSize, 3, 0,
          "an RF64 file begins with a ds64 chunk, which holds its sizes; this one begins with 'fmt '" },
        { "Rf64RiffSizeEndsBeforeTheData", { fmt(), data() }, {}, "RF64", { 4 + 36, trueSize }, trueSize, 3, 0,
          "the RIFF size in its ds64 chunk (40 bytes) ends before its data chunk" },
    };
}

INSTANTIATE_TEST_SUITE_P (Cases, WavChunkLayouts, ::testing::ValuesIn (layouts()),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace

// The broadcast-WAV description and the INFO list of a file go on to the
// output, also when an empty chunk comes before them.
TEST (WavChunkMetadata, GoesOnToTheOutput)
{
    auto metadata = juce::WavAudioFormat::createBWAVMetadata ("take 3", "Sorvel tests", "", juce::Time(), 0, "");
    metadata.set (juce::WavAudioFormat::riffInfoTitle, "Groove");

    juce::MemoryBlock written;
    {
        juce::AudioBuffer<float> tone (2, framesHeld);
        for (int i = 0; i < framesHeld; ++i)
            for (int c = 0; c < 2; ++c)
                tone.setSample (c, i, 0.1f * (float) std::sin (0.05 * i + c));

        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::WavAudioFormat().createWriterFor (new juce::MemoryOutputStream (written, false), 48000.0, 2, 16, metadata, 0));
        ASSERT_NE (writer, nullptr);
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (tone, 0, framesHeld));
    }

    // An empty JUNK chunk straight after "WAVE", and the RIFF size grown by its 8 bytes.
    juce::MemoryOutputStream file;
    file.write (written.getData(), 4);
    file.writeInt ((int) juce::ByteOrder::littleEndianInt (static_cast<const char*> (written.getData()) + 4) + 8);
    file.write (static_cast<const char*> (written.getData()) + 8, 4);
    file.write ("JUNK\0\0\0\0", 8);
    file.write (static_cast<const char*> (written.getData()) + 12, written.getSize() - 12);

    const auto folder = testFolder();
    const auto r = render (folder, "in", file.getMemoryBlock());
    ASSERT_EQ (r.run.exitCode, 0) << r.run.output;
    ASSERT_EQ (r.audio.getNumSamples(), framesHeld);

    std::unique_ptr<juce::AudioFormatReader> reader (
        juce::WavAudioFormat().createReaderFor (new juce::FileInputStream (folder.getChildFile ("in-out.wav")), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->metadataValues[juce::WavAudioFormat::bwavDescription], "take 3");
    EXPECT_EQ (reader->metadataValues[juce::WavAudioFormat::bwavOriginator], "Sorvel tests");
    EXPECT_EQ (reader->metadataValues[juce::WavAudioFormat::riffInfoTitle], "Groove");
}

// sorvel-render on AIFF and FLAC files, and on the formats it does not
// read or write: the output's container follows its name (else the input's),
// its samples are the render of the same audio from a float WAV file to the
// output's bit depth, and a format it does not take is named.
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
    return sorvel::test::freshTestFolder ("audio-formats");
}

// The signal lasts 12000 / 48000 = 0.25 s. Expected messages further down spell out "12000" and
// "48000" appears as a literal in the hand-built headers, so a change to either constant has to be
// carried there as well.
constexpr double rate = 48000.0;
constexpr int frames = 12000;

// Each channel gets its own pitch (220 Hz, then 330 Hz), so swapped or duplicated channels show up
// in a sample-by-sample comparison. The tone and noise together stay within 0.3 + 0.1 = 0.4, which
// keeps integer formats away from clipping.
juce::AudioBuffer<float> testSignal (int channels)
{
    juce::AudioBuffer<float> audio (channels, frames);
    // The fixed seed makes every call with the same channel count return identical samples. The
    // cut-short FLAC test depends on this, because it encodes the signal twice and treats one
    // result as the start of the other.
    juce::Random random (7);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            audio.setSample (c, i, (float) (0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * (220.0 + 110.0 * c) * i / rate)
                                            + 0.1 * (random.nextFloat() * 2.0f - 1.0f)));

    return audio;
}

// The comparison is case-sensitive and anything unknown falls back to WAV. That suits its caller,
// which writes inputs and reference files with lower-case names; the output called OUT.FLAC is
// written by the tool and never passes through here.
std::unique_ptr<juce::AudioFormat> formatFor (const juce::String& extension)
{
    if (extension == ".aiff" || extension == ".aif")
        return std::make_unique<juce::AiffAudioFormat>();
    if (extension == ".flac")
        return std::make_unique<juce::FlacAudioFormat>();
    return std::make_unique<juce::WavAudioFormat>();
}

// A failed ASSERT leaves this function but not the test that called it, so callers notice a bad
// file by what they check afterwards, such as the decoded length. With 32 bits the WAV writer
// stores floats, which is how the float inputs and references are made.
void write (const juce::File& file, const juce::AudioBuffer<float>& audio, int bits)
{
    // A FileOutputStream on an existing file appends to it, so an old file has to go first.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    ASSERT_TRUE (stream->openedOk());
    std::unique_ptr<juce::AudioFormatWriter> writer (formatFor (file.getFileExtension())->createWriterFor (
        stream.get(), rate, (unsigned int) audio.getNumChannels(), bits, {}, 0));
    ASSERT_NE (writer, nullptr) << file.getFileName() << " at " << bits << " bits";
    // Ownership of the stream passes to the writer when its creation succeeds. Releasing any
    // earlier would leak the stream on a null writer; not releasing at all would delete it twice.
    // The writer's destructor then completes the header as the function returns.
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
}

// If no reader accepts the file, these defaults come back unchanged: an empty name, 0 bits and no
// samples. The length checks in the tests turn that into a failure.
struct Decoded
{
    juce::String formatName; // the framework's: "WAV file", "AIFF file", "FLAC file"
    int bits = 0;
    bool isFloat = false;
    juce::AudioBuffer<float> audio;
};

// Read by its content, whatever its name.
Decoded decode (const juce::File& file)
{
    // Each registered format is offered the stream in turn, so outputs named "out" or "out.render"
    // are identified by their header. Picking the format by extension could not tell what the tool
    // really wrote there.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    Decoded d;
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::make_unique<juce::FileInputStream> (file)));

    if (reader == nullptr)
        return d;

    d.formatName = reader->getFormatName();
    d.bits = (int) reader->bitsPerSample;
    d.isFloat = reader->usesFloatingPointData;
    d.audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&d.audio, 0, (int) reader->lengthInSamples, 0, true, true);
    return d;
}

sorvel::test::ToolResult render (const juce::File& input, const juce::File& output)
{
    return sorvel::test::runRenderTool ({ input.getFullPathName(), output.getFullPathName() }, 60.0);
}

struct RoundTrip
{
    // The name becomes part of the GoogleTest case name, so it must be unique within the table and
    // made of letters and digits.
    const char* name;
    const char* inputName; // its extension picks the writer of the input
    int inputBits;
    const char* outputName;
    const char* formatName;
    int bits;
    bool isFloat = false;
    int channels = 2;
    const char* message = nullptr; // part of what the tool prints (nullptr: no warning)
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name on failure, in
// place of a dump of the struct's bytes.
void PrintTo (const RoundTrip& c, std::ostream* os) { *os << c.name; }

class RenderToolAudioFormats : public ::testing::TestWithParam<RoundTrip>
{
};
} // namespace

// Two renders are compared: the input file itself, and a float WAV holding what that file decodes
// to. Starting the reference from the decoded input, not from the generated signal, removes the
// input's own rounding from the comparison and leaves that of the output's bit depth.
TEST_P (RenderToolAudioFormats, KeepTheirContainerOrTakeTheNamedOneAndRenderAsAFloatWavDoes)
{
    const auto& c = GetParam();
    const auto folder = testFolder();
    const auto input = folder.getChildFile (c.inputName);
    write (input, testSignal (c.channels), c.inputBits);

    // The same samples as the input holds them, through a float WAV file.
    const auto asRead = decode (input);
    ASSERT_EQ (asRead.audio.getNumSamples(), frames);
    const auto floatInput = folder.getChildFile ("reference-in.wav");
    const auto floatOutput = folder.getChildFile ("reference-out.wav");
    write (floatInput, asRead.audio, 32);
    const auto reference = render (floatInput, floatOutput);
    ASSERT_EQ (reference.exitCode, 0) << reference.output;
    const auto expected = decode (floatOutput);

    const auto output = folder.getChildFile (c.outputName);
    const auto run = render (input, output);
    ASSERT_EQ (run.exitCode, 0) << run.output;

    sorvel::test::expectMessageOrNoWarning (run.output, c.message);

    const auto got = decode (output);
    EXPECT_EQ (got.formatName, c.formatName);
    EXPECT_EQ (got.bits, c.bits);
    EXPECT_EQ (got.isFloat, c.isFloat);
    // These two are fatal because the loop below indexes the decoded audio by c.channels and
    // frames; a shorter or narrower buffer would be read out of bounds.
    ASSERT_EQ (got.audio.getNumChannels(), c.channels);
    ASSERT_EQ (got.audio.getNumSamples(), frames);

    // Within one step of the output's bit depth.
    const auto step = c.isFloat ? 0.0f : 1.01f / (float) (1 << (c.bits - 1));
    float largest = 0.0f;

    for (int ch = 0; ch < c.channels; ++ch)
        for (int i = 0; i < frames; ++i)
            largest = juce::jmax (largest, std::abs (got.audio.getSample (ch, i) - expected.audio.getSample (ch, i)));

    // For 16 bits the limit is 1.01 / 32768, about 0.000031, and for 8 bits 1.01 / 128, about
    // 0.0079; the extra hundredth leaves room for float rounding. For a float output the limit is
    // 0, so the samples must be identical.
    EXPECT_LE (largest, step);
}

// A null message is itself an expectation: no warning may be printed. So raising the depth (8-bit
// WAV to 16-bit FLAC) must stay silent, while lowering it (32-bit float to 24-bit) must be
// reported.
INSTANTIATE_TEST_SUITE_P (
    Cases, RenderToolAudioFormats,
    ::testing::Values (
        RoundTrip { "Aiff16", "in.aiff", 16, "out.aiff", "AIFF file", 16 },
        RoundTrip { "Aiff24", "in.aif", 24, "out.aif", "AIFF file", 24 },
        RoundTrip { "Aiff8Mono", "in.aiff", 8, "out.aiff", "AIFF file", 8, false, 1 },
        RoundTrip { "Flac16", "in.flac", 16, "out.flac", "FLAC file", 16 },
        RoundTrip { "Flac24", "in.flac", 24, "out.flac", "FLAC file", 24 },
        RoundTrip { "Flac16Mono", "in.flac", 16, "out.flac", "FLAC file", 16, false, 1 },
        // The output's name names the container...
        RoundTrip { "FlacToWav", "in.flac", 24, "out.wav", "WAV file", 24 },
        RoundTrip { "AiffToWav", "in.aiff", 16, "out.wav", "WAV file", 16 },
        RoundTrip { "WavToFlacByAnUpperCaseName", "in.wav", 24, "OUT.FLAC", "FLAC file", 24 },
        // ... else it is the input's.
        RoundTrip { "AiffToANameWithoutExtension", "in.aiff", 16, "out", "AIFF file", 16 },
        RoundTrip { "FlacToAnotherExtension", "in.flac", 16, "out.render", "FLAC file", 16 },
        // A depth the container does not hold becomes the nearest it does.
        RoundTrip { "FloatWavToFlac", "in.wav", 32, "out.flac", "FLAC file", 24, false, 2,
                    "FLAC files are written with 16 or 24 bits: the output is 24-bit, the input 32-bit float" },
        RoundTrip { "EightBitWavToFlac", "in.wav", 8, "out.flac", "FLAC file", 16 },
        RoundTrip { "FloatWavToAiff", "in.wav", 32, "out.aiff", "AIFF file", 24, false, 2,
                    "AIFF files are written with 8, 16 or 24 bits: the output is 24-bit, the input 32-bit float" },
        RoundTrip { "FloatWavStaysFloat", "in.wav", 32, "out.wav", "WAV file", 32, true }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// AIFF chunk layouts, and the formats it does not take.

namespace
{
// Bytes are kept in std::string: the case tables live until the program
// ends, past the framework's leak check of its own types.
using Bytes = std::string;

// The explicit length keeps zero bytes, which binary headers are full of; building the string from
// the pointer alone would stop at the first one.
Bytes bytesOf (const void* data, size_t size)
{
    return Bytes (static_cast<const char*> (data), size);
}

Bytes bytesOf (const juce::MemoryOutputStream& out)
{
    return bytesOf (out.getData(), out.getDataSize());
}

// The size field changes what the chunk claims, while the body is still written whole, so a case
// can make the header lie. Being 64 bits wide, it can hold -1 as a marker besides every value of
// the file's unsigned 32-bit field.
struct AiffChunk
{
    const char* name;
    Bytes body;
    juce::int64 sizeField = -1; // -1: the body's
};

Bytes commBody (juce::uint32 frameCount, const char* compression = nullptr)
{
    juce::MemoryOutputStream out;
    out.writeShortBigEndian (2);
    out.writeIntBigEndian ((int) frameCount);
    out.writeShortBigEndian (16);
    // AIFF stores the sample rate as an 80-bit extended float, a type the stream has no call for,
    // so its ten bytes are written as they are.
    const juce::uint8 rate48k[10] = { 0x40, 0x0e, 0xbb, 0x80, 0, 0, 0, 0, 0, 0 };
    out.write (rate48k, 10);

    if (compression != nullptr)
    {
        out.write (compression, 4);
        // The compression name is a Pascal string: one zero length byte and one pad byte, which
        // keep the chunk at an even size.
        out.writeShort (0); // an empty name
    }

    return bytesOf (out);
}

// A quiet tone, 16-bit stereo, big-endian (or little-endian for 'sowt').
Bytes soundBody (int frameCount, bool littleEndian = false)
{
    // The sound chunk opens with two 32-bit fields before the samples, big-endian even when the
    // samples are not. At 4 bytes per stereo frame, 1000 frames make 8 + 4000 = 4008 bytes; cases
    // that state their own size count those 8 bytes too.
    juce::MemoryOutputStream out;
    out.writeIntBigEndian (0); // offset
    out.writeIntBigEndian (0); // block size

    for (int i = 0; i < frameCount; ++i)
        for (int c = 0; c < 2; ++c)
        {
            // Adding the channel number to the phase makes left and right differ. The peak of 3000
            // / 32768, about 0.09, is well above the 0.01 the test asks of a rendered output.
            const auto value = (short) std::lround (3000.0 * std::sin (0.05 * i + c));
            littleEndian ? out.writeShort (value) : out.writeShortBigEndian (value);
        }

    return bytesOf (out);
}

// With 0 bytes the chunk is a bare 8-byte header, which a reader must step over without losing its
// place.
AiffChunk filler (const char* name, int bytes, juce::int64 sizeField = -1)
{
    return { name, Bytes ((size_t) bytes, 'x'), sizeField };
}

Bytes aiffFile (const char* form, const std::vector<AiffChunk>& chunks)
{
    juce::MemoryOutputStream body;

    for (const auto& c : chunks)
    {
        body.write (c.name, 4);
        // Going through the unsigned type lets a claimed size above 2^31 - 1 keep its bit pattern
        // in the signed call.
        body.writeIntBigEndian ((int) (juce::uint32) (c.sizeField < 0 ? (juce::int64) c.body.size() : c.sizeField));
        body.write (c.body.data(), c.body.size());

        // Chunks start at even offsets, and the pad byte is not counted in the size field: a
        // 3-byte NAME chunk claims 3 but takes up 4. The padding follows the real body, not the
        // claimed size.
        if ((c.body.size() & 1) != 0)
            body.writeByte (0);
    }

    juce::MemoryOutputStream out;
    out.write ("FORM", 4);
    // The count covers the 4-byte form type and the chunks, but not the 8 bytes before it. The
    // first chunk therefore begins at byte 12, the position the message about the 'ANNO' chunk
    // quotes.
    out.writeIntBigEndian ((int) (4 + body.getDataSize()));
    out.write (form, 4);
    out << body.getMemoryBlock();
    return bytesOf (out);
}

// The bytes of a string literal, zeros included, then filler.
template <size_t N>
Bytes startingWith (const char (&text)[N])
{
    // The array's length, less the terminator, is used because several of these headers contain
    // zeros in the middle.
    auto bytes = bytesOf (text, N - 1);
    bytes.resize (256, '\x11');
    return bytes;
}

// A FLAC file of 12000 frames of the test signal, 16-bit stereo, cut to
// its first `keep` bytes.
Bytes flacFile (size_t keep)
{
    const auto audio = testSignal (2);
    juce::MemoryBlock file;

    {
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::FlacAudioFormat().createWriterFor (new juce::MemoryOutputStream (file, false), rate, 2, 16, {}, 5));
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }

    // The inner block has ended by now, so the writer and its stream are destroyed and the encoded
    // data is completely in the memory block. A limit beyond the file's size returns all of it.
    return bytesOf (file.getData(), juce::jmin (keep, file.getSize()));
}

Bytes wavWithFormatTag (int tag)
{
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    // The RIFF size adds up the "WAVE" tag (4), the format chunk with its header (8 + 16), the
    // data chunk's header (8) and 400 bytes of data, or 100 stereo 16-bit frames. With the sizes
    // consistent, the format tag is what the reader is left to object to.
    out.writeInt (4 + 24 + 8 + 400);
    out.write ("WAVE", 4);
    out.write ("fmt ", 4);
    out.writeInt (16);
    out.writeShort ((short) tag);
    out.writeShort (2);
    out.writeInt (48000);
    out.writeInt (48000 * 4);
    out.writeShort (4);
    out.writeShort (16);
    out.write ("data", 4);
    out.writeInt (400);
    out.writeRepeatedByte (1, 400);
    return bytesOf (out);
}

// For a refused input the frame count is not looked at, and the table gives 0. In the table, exit
// code 3 goes with inputs that are refused and 6 with output formats that are not written.
struct InputCase
{
    const char* name;
    Bytes file;
    const char* outputName;
    int exitCode;
    int frames;              // the output's length when it renders
    const char* message = nullptr; // part of what the tool prints (nullptr: no warning)
};

void PrintTo (const InputCase& c, std::ostream* os) { *os << c.name; }

class RenderToolInputs : public ::testing::TestWithParam<InputCase>
{
};
} // namespace

TEST_P (RenderToolInputs, RenderWhatTheyHoldOrAreRefusedNamingWhy)
{
    const auto& c = GetParam();
    const auto folder = testFolder();
    // The input has no extension, so the tool has nothing but the content to recognise it by.
    const auto input = folder.getChildFile ("input");
    const auto output = folder.getChildFile (c.outputName);
    ASSERT_TRUE (input.replaceWithData (c.file.data(), c.file.size()));

    const auto run = render (input, output);
    ASSERT_TRUE (run.finished) << run.describe();
    EXPECT_EQ (run.exitCode, c.exitCode) << run.output;

    sorvel::test::expectMessageOrNoWarning (run.output, c.message);

    if (c.exitCode != 0)
    {
        // The one entry allowed is the input itself, so a leftover temporary file fails the test
        // just as a partial output would. This relies on the folder being empty at the start.
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1)
            << "no output";
        EXPECT_FALSE (output.exists());
        return;
    }

    const auto got = decode (output);
    EXPECT_EQ (got.audio.getNumSamples(), c.frames);
    EXPECT_GT (got.audio.getMagnitude (0, got.audio.getNumSamples()), 0.01f) << "the tone is there";
}

// The size cases turn on the 8 + 4 bytes per frame layout. AiffCutShort claims 8 + 8000 bytes, or
// 2000 frames, but holds 1000, and must render those with a warning. AiffWithoutFrameCount claims
// 8 bytes, so no samples at all, yet its 1000 frames must still be rendered.
INSTANTIATE_TEST_SUITE_P (
    Cases, RenderToolInputs,
    ::testing::Values (
        InputCase { "Aiff", aiffFile ("AIFF", { { "COMM", commBody (1000) }, { "SSND", soundBody (1000) } }), "out.wav", 0, 1000 },
        InputCase { "AiffWithEmptyChunks",
                    aiffFile ("AIFF", { filler ("ANNO", 0), { "COMM", commBody (1000) }, filler ("ABCD", 0),
                                        { "SSND", soundBody (1000) }, filler ("NAME", 0) }),
                    "out.aiff", 0, 1000 },
        InputCase { "AiffWithAnOddChunk", aiffFile ("AIFF", { filler ("NAME", 3), { "COMM", commBody (1000) }, { "SSND", soundBody (1000) } }),
                    "out.aiff", 0, 1000 },
        InputCase { "AiffCLittleEndian",
                    aiffFile ("AIFC", { { "COMM", commBody (1000, "sowt") }, { "SSND", soundBody (1000, true) } }), "out.wav", 0, 1000 },
        InputCase { "AiffCutShort", aiffFile ("AIFF", { { "COMM", commBody (2000) }, { "SSND", soundBody (1000), 8 + 8000 } }),
                    "out.wav", 0, 1000, "it holds 1000 samples of the 2000 claimed" },
        InputCase { "AiffWithoutFrameCount",
                    aiffFile ("AIFF", { { "COMM", commBody (0) }, { "SSND", soundBody (1000), 8 } }), "out.wav", 0, 1000,
                    "gives no data size" },
        InputCase { "AiffChunkPastTheEnd",
                    aiffFile ("AIFF", { filler ("ANNO", 4, 100000), { "COMM", commBody (1000) }, { "SSND", soundBody (1000) } }),
                    "out.wav", 3, 0, "is a damaged AIFF file: its 'ANNO' chunk at byte 12 claims 100000 bytes, past the end of the file" },
        InputCase { "AiffWithoutCommChunk", aiffFile ("AIFF", { { "SSND", soundBody (1000) } }), "out.wav", 3, 0,
                    "is a damaged AIFF file: it has no COMM chunk" },
        InputCase { "AiffCompressed", aiffFile ("AIFC", { { "COMM", commBody (1000, "ulaw") }, { "SSND", soundBody (1000) } }),
                    "out.wav", 3, 0, "holds compressed AIFF-C audio ('ulaw')" },
        InputCase { "WavCompressed", wavWithFormatTag (2), "out.wav", 3, 0, "holds compressed audio (WAV format 0x0002)" },
        InputCase { "DamagedFlac", startingWith ("fLaC\x01\x02"), "out.flac", 3, 0, "is a damaged FLAC file" },
        InputCase { "FlacCutInsideItsFirstFrame", flacFile (200), "out.flac", 3, 0,
                    "holds no audio data, though its header claims 12000 samples" },
        InputCase { "Ogg", startingWith ("OggS"), "out.wav", 3, 0, "is an Ogg file (Vorbis, Opus or Ogg FLAC); sorvel-render reads WAV, AIFF and FLAC files" },
        InputCase { "Mp3WithATag", startingWith ("ID3\x03\0\0\0\0\0\x10"), "out.wav", 3, 0, "is an MP3 file" },
        InputCase { "Mp3", startingWith ("\xff\xfb\x90\x64"), "out.wav", 3, 0, "is an MP3 file" },
        InputCase { "Midi", startingWith ("MThd\0\0\0\6"), "out.wav", 3, 0, "is a MIDI file, not audio (give it with --midi)" },
        InputCase { "RiffOfAnotherType", startingWith ("RIFF\x10\0\0\0AVI LIST"), "out.wav", 3, 0, "is a RIFF file of the type 'AVI ', not WAVE" },
        InputCase { "Text", startingWith ("just some text"), "out.wav", 3, 0, "not a WAV, AIFF or FLAC file" },
        // Outputs it does not write.
        InputCase { "Mp3Output", aiffFile ("AIFF", { { "COMM", commBody (1000) }, { "SSND", soundBody (1000) } }), "out.mp3", 6, 0,
                    "sorvel-render does not write MP3 files" },
        InputCase { "OpusOutput", aiffFile ("AIFF", { { "COMM", commBody (1000) }, { "SSND", soundBody (1000) } }), "out.opus", 6, 0,
                    "sorvel-render does not write Ogg files" }),
    [] (const auto& info) { return std::string (info.param.name); });

// The framework's reader would fill what a cut-short FLAC file lacks with
// silence, as long as its header claims.
TEST (RenderToolFlac, ACutShortFileRendersTheFramesItHoldsWithAWarning)
{
    const auto folder = testFolder();
    // The limit of 2^30 bytes is far above the file's size, so this is the complete file, needed
    // here for its length.
    const auto whole = flacFile (1 << 30);
    const auto input = folder.getChildFile ("cut.flac");
    const auto output = folder.getChildFile ("out.flac");
    // The cut is by bytes, not frames, so it can fall inside a FLAC frame; such a partial frame
    // must be dropped, not padded out.
    const auto cut = flacFile (whole.size() * 6 / 10);
    ASSERT_TRUE (input.replaceWithData (cut.data(), cut.size()));

    const auto run = render (input, output);
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto got = decode (output);
    const auto held = got.audio.getNumSamples();

    // Whole frames of the encoder's 4096-sample blocks.
    EXPECT_GT (held, 0);
    // The 12000 samples are encoded as blocks of 4096, 4096 and 3808, so together these checks
    // accept 4096 or 8192. A file padded to its claimed length would give 12000 and fail here.
    EXPECT_LT (held, frames);
    EXPECT_EQ (held % 4096, 0) << held;
    // The count in the warning is compared with the length decoded from the output, so the message
    // must agree with what was really rendered.
    EXPECT_TRUE (run.output.contains ("is shorter than its header says: it holds " + juce::String (held) + " samples of the 12000 claimed"))
        << run.output;
}

/*
 * Works out what an input file is from its first bytes, opens it as a reader whose length is the
 * number of frames to render, and settles the container, sample format and writer of the output.
 * open() checks the path, gets a Signature and passes the file to openPcm or openFlac, which
 * either return a usable reader or throw through refuse(). For WAV and AIFF the framework sees
 * only a rebuilt header followed by the sample bytes; a FLAC file goes to it whole and is counted
 * separately. No state is kept between calls.
 */
#include "AudioFiles.h"

#include "Console.h"
#include "FlacSampleCount.h"
#include "PcmFileLayout.h"
#include "SplicedInputStream.h"
#include "ToolError.h"

namespace AudioFiles
{
namespace
{
const char* const readableFormats = "sorvel-render reads WAV, AIFF and FLAC files";

juce::String samples (juce::int64 count)
{
    return juce::String (count) + (count == 1 ? " sample" : " samples");
}

// Being noreturn, a call to this ends the caller's path, so the code after a failed check needs no
// else and may rely on the check having passed.
[[noreturn]] void refuse (const juce::String& message)
{
    throw ToolError (ExitCode::inputUnreadable, message);
}

// What the file's first bytes say it is.
struct Signature
{
    // At most one of the two fields is set. When both stay empty the bytes matched nothing known,
    // and open() then gives its general message instead of naming a format.
    std::optional<Container> container; // a format it reads
    juce::String otherFormat;           // else the name of one it does not, if known
};

bool startsWith (const juce::MemoryBlock& head, size_t offset, const char* text)
{
    // The length test comes first so that memcmp does not read past a short head: text of 4
    // characters at offset 8 needs at least 12 bytes, and a shorter file simply does not match.
    const auto length = std::strlen (text);
    return head.getSize() >= offset + length && std::memcmp (static_cast<const char*> (head.getData()) + offset, text, length) == 0;
}

// FLAC files may begin with an ID3v2 tag (as MP3 files do).
size_t id3TagSize (const juce::MemoryBlock& head)
{
    // The size field sits in bytes 6 to 9, so a head shorter than the ten-byte tag header cannot
    // be measured and counts as having no tag.
    if (! startsWith (head, 0, "ID3") || head.getSize() < 10)
        return 0;

    // The size is stored as four groups of 7 bits, top bit unused, and leaves out the ten header
    // bytes. Bytes 00 00 02 01 give (2 << 7) | 1 = 257, so the tag takes 267 bytes and the audio
    // starts at offset 267.
    const auto* b = static_cast<const juce::uint8*> (head.getData());
    return 10 + (((size_t) (b[6] & 0x7f) << 21) | ((size_t) (b[7] & 0x7f) << 14) | ((size_t) (b[8] & 0x7f) << 7) | (b[9] & 0x7f));
}

Signature signatureOf (const juce::File& file)
{
    juce::MemoryBlock head;
    juce::FileInputStream stream (file);

    // If the stream does not open, head stays empty, every test below fails and the Signature
    // comes back blank.
    if (stream.openedOk())
        stream.readIntoMemoryBlock (head, 64);

    Signature s;
    // Bytes 8 to 11 of a RIFF or IFF file name its form type; it is used only to word the messages
    // for types that are not read.
    const auto formType = head.getSize() >= 12 ? juce::String (static_cast<const char*> (head.getData()) + 8, 4) : juce::String();

    // The order matters: the exact RIFF/WAVE and FORM/AIFF matches must come before the bare RIFF
    // and FORM tests further down, which would otherwise claim good files as foreign ones. The
    // two-byte MP3 frame test, eleven set bits as in ff fb, is the loosest and so comes last.
    if (startsWith (head, 0, "RIFF") && startsWith (head, 8, "WAVE"))
        s.container = Container::wav;
    else if (startsWith (head, 0, "RF64") || startsWith (head, 0, "BW64"))
        s.container = Container::wav;
    else if (startsWith (head, 0, "FORM") && (startsWith (head, 8, "AIFF") || startsWith (head, 8, "AIFC")))
        s.container = Container::aiff;
    else if (startsWith (head, 0, "fLaC"))
        s.container = Container::flac;
    else if (const auto tag = id3TagSize (head); tag > 0)
    {
        // A tag alone does not tell FLAC from MP3, so the four bytes behind it decide. A tag size
        // that points past the end of the file yields no bytes there, and the file is then named
        // as MP3.
        juce::MemoryBlock afterTag;
        stream.setPosition ((juce::int64) tag);
        stream.readIntoMemoryBlock (afterTag, 4);

        if (startsWith (afterTag, 0, "fLaC"))
            s.container = Container::flac;
        else
            s.otherFormat = "an MP3 file";
    }
    else if (startsWith (head, 0, "RIFF"))
        s.otherFormat = "a RIFF file of the type '" + formType + "', not WAVE";
    else if (startsWith (head, 0, "FORM"))
        s.otherFormat = "an IFF file of the type '" + formType + "', not AIFF";
    else if (startsWith (head, 0, "riff") && head.getSize() >= 16)
        s.otherFormat = "a Sony Wave64 file";
    else if (startsWith (head, 0, "OggS"))
        s.otherFormat = "an Ogg file (Vorbis, Opus or Ogg FLAC)";
    else if (startsWith (head, 0, "caff"))
        s.otherFormat = "a Core Audio (CAF) file";
    else if (startsWith (head, 4, "ftyp"))
        s.otherFormat = "an MPEG-4 file (AAC or ALAC)";
    else if (startsWith (head, 0, "wvpk"))
        s.otherFormat = "a WavPack file";
    else if (startsWith (head, 0, "MAC "))
        s.otherFormat = "a Monkey's Audio file";
    else if (startsWith (head, 0, ".snd"))
        s.otherFormat = "a Sun (AU) file";
    else if (startsWith (head, 0, "MThd"))
        s.otherFormat = "a MIDI file, not audio (give it with --midi)";
    else if (head.getSize() >= 2 && (juce::uint8) head[0] == 0xff && ((juce::uint8) head[1] & 0xe0) == 0xe0)
        s.otherFormat = "an MP3 file";

    return s;
}

void checkChannels (const juce::String& path, int channels)
{
    if (channels < 1 || channels > 2)
        refuse (path + " has " + juce::String (channels) + " channels; sorvel-render takes mono or stereo files");
}

void checkBits (const juce::String& path, int bits)
{
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
        refuse (path + " has " + juce::String (bits) + "-bit samples; sorvel-render takes 8, 16, 24 or 32 bits");
}

// The whole frames to render of what the layout claims and holds; see `open`.
juce::int64 framesToRender (const PcmFileLayout& layout, const juce::String& path)
{
    // Integer division drops a partial last frame: with 4 bytes a frame, 1003 held bytes make 250
    // frames and the last 3 bytes are ignored.
    const auto frameBytes = (juce::int64) layout.frameBytes;
    const auto held = layout.heldBytes / frameBytes;

    // This case is settled before claimedBytes is looked at, because the header then gives no size
    // to compare with; what the file holds is the only measure.
    if (layout.sizeIsPlaceholder)
    {
        if (held == 0)
            refuse (path + " holds no audio data, and its header gives no data size (a recording never finished?)");

        Console::warning ("the header of " + path + " gives no data size (a recording never finished?); rendering the "
                          + samples (held) + " the file holds");
        return held;
    }

    const auto claimed = layout.claimedBytes / frameBytes;

    if (claimed == 0)
        refuse (path + " holds no audio: its " + juce::String (layout.family == PcmFileLayout::Family::aiff ? "sound data" : "data")
                + " chunk is empty");

    // A short file is still rendered as long as one whole frame is there; only an entirely missing
    // body is refused.
    if (claimed > held)
    {
        if (held == 0)
            refuse (path + " holds no audio data, though its header claims " + samples (claimed) + " (a damaged or cut-short file)");

        Console::warning (path + " is shorter than its header says: it holds " + samples (held) + " of the "
                          + juce::String (claimed) + " claimed; rendering the " + samples (held) + " it holds");
    }

    // The smaller figure wins both ways. Claimed 48000 and held 30000 gives 30000; claimed 48000
    // and held 48010 gives 48000, leaving the surplus out.
    return juce::jmin (claimed, held);
}

// WAV and AIFF: the chunk list walked here, the samples read by the
// framework's reader behind a clean header.
std::unique_ptr<juce::AudioFormatReader> openPcm (const juce::File& file, Container container)
{
    const auto path = file.getFullPathName();
    const juce::String kind = container == Container::wav ? "WAV" : "AIFF";
    PcmFileLayout layout;

    {
        // This stream serves only to read the layout and closes with the block; the samples are
        // read later through a second stream of their own.
        juce::FileInputStream stream (file);

        if (! stream.openedOk())
            refuse ("cannot open " + path + ": " + stream.getStatus().getErrorMessage());

        // Damaged carries only the reason, so it is turned into a ToolError here with the path and
        // the kind of file added.
        try
        {
            layout = PcmFileLayout::read (stream);
        }
        catch (const PcmFileLayout::Damaged& damage)
        {
            refuse (path + " is a damaged " + kind + " file: " + damage.what());
        }
    }

    // Tag 1 is integer PCM, 3 is floating point and 0xfffe is the extensible form; any other tag
    // is refused and printed as four hex digits, so 0x55 shows as 0x0055.
    if (container == Container::wav && layout.formatTag != 1 && layout.formatTag != 3 && layout.formatTag != 0xfffe)
        refuse (path + " holds compressed audio (WAV format 0x" + juce::String::toHexString (layout.formatTag).paddedLeft ('0', 4)
                + "); sorvel-render reads PCM and floating-point WAV files");

    // An empty compression type passes unchecked. The comparison is case-sensitive, which is why
    // fl32 and FL32 are both listed.
    if (container == Container::aiff && layout.compression.isNotEmpty()
        && ! juce::StringArray { "NONE", "twos", "sowt", "fl32", "FL32" }.contains (layout.compression))
        refuse (path + " holds compressed AIFF-C audio ('" + layout.compression + "'); sorvel-render reads uncompressed AIFF files");

    // Channels and bit depth are checked before the frame count is worked out and the clean header
    // is built from the layout.
    checkChannels (path, layout.channels);
    checkBits (path, layout.bitsPerSample);

    for (const auto& warning : layout.warnings)
        Console::warning (path + ": " + warning);

    const auto frames = framesToRender (layout, path);
    auto samplesStream = std::make_unique<juce::FileInputStream> (file);

    if (! samplesStream->openedOk())
        refuse ("cannot open " + path + ": " + samplesStream->getStatus().getErrorMessage());

    // The header is written for exactly `frames` frames and the data part is cut to the same
    // number of bytes, so the two must be changed together. The raw pointer is owned by nobody
    // until createReaderFor takes it; the `true` makes that call delete it when opening fails.
    auto* spliced = new SplicedInputStream (layout.cleanHeader (frames), std::move (samplesStream), layout.dataStart,
                                            frames * layout.frameBytes);
    std::unique_ptr<juce::AudioFormatReader> reader;

    if (container == Container::wav)
        reader.reset (juce::WavAudioFormat().createReaderFor (spliced, true));
    else
        reader.reset (juce::AiffAudioFormat().createReaderFor (spliced, true));

    // The reader must find the very length the rebuilt header states. A different one means the
    // framework understood the format otherwise than the layout did, and the file is refused.
    if (reader == nullptr || reader->lengthInSamples != frames)
        refuse (path + " is a " + kind + " file in a sample format sorvel-render cannot read");

    return reader;
}

std::unique_ptr<juce::AudioFormatReader> openFlac (const juce::File& file)
{
    const auto path = file.getFullPathName();
    auto stream = std::make_unique<juce::FileInputStream> (file);

    if (! stream->openedOk())
        refuse ("cannot open " + path + ": " + stream->getStatus().getErrorMessage());

    // release() hands the stream over, and `true` has it deleted if no reader comes of it, so it
    // is freed on both paths.
    std::unique_ptr<juce::AudioFormatReader> reader (juce::FlacAudioFormat().createReaderFor (stream.release(), true));

    if (reader == nullptr || reader->sampleRate <= 0.0)
        refuse (path + " is a damaged FLAC file: its stream header cannot be read");

    checkChannels (path, (int) reader->numChannels);

    // The reader's length is the stream header's word, or what it counted
    // when the header gives none.
    const auto claimed = reader->lengthInSamples;
    // A negative count means there is none to go by, and the reader's own length is then used.
    // Otherwise the count decides whether the file holds audio.
    const auto counted = countFlacSamples (file);
    const auto held = counted < 0 ? claimed : counted;

    if (held <= 0)
        refuse (path + " holds no audio data" + (claimed > 0 ? ", though its header claims " + samples (claimed) : juce::String())
                + " (a damaged or cut-short file?)");

    if (held < claimed)
    {
        Console::warning (path + " is shorter than its header says: it holds " + samples (held) + " of the "
                          + juce::String (claimed) + " claimed; rendering the " + samples (held) + " it holds");
        // Lowering the reader's length is what makes the render stop at the samples present. A
        // count above the claimed length leaves the reader's length as it was.
        reader->lengthInSamples = held;
    }

    return reader;
}
} // namespace

Input open (const juce::File& file)
{
    const auto path = file.getFullPathName();

    // Folders are tested first because existsAsFile() is false for them too, and they would be
    // reported as not found.
    if (file.isDirectory())
        refuse ("the input is a folder, not an audio file: " + path);

    if (! file.existsAsFile())
        refuse ("input file not found: " + path);

    if (! juce::FileInputStream (file).openedOk())
        refuse ("cannot open " + path + ": " + juce::FileInputStream (file).getStatus().getErrorMessage());

    const auto signature = signatureOf (file);

    if (! signature.container)
    {
        if (signature.otherFormat.isNotEmpty())
            refuse (path + " is " + signature.otherFormat + "; " + readableFormats);

        refuse ("not a WAV, AIFF or FLAC file: " + path);
    }

    Input input;
    input.container = *signature.container;
    // Both functions throw rather than return nullptr, so the reader is used below without a test.
    input.reader = input.container == Container::flac ? openFlac (file) : openPcm (file, input.container);

    if (input.reader->sampleRate < 1000.0 || input.reader->sampleRate > 768000.0)
        refuse (path + " claims a sample rate of " + juce::String (input.reader->sampleRate) + " Hz");

    return input;
}

Container outputContainer (const juce::File& output, Container input)
{
    // Lower-cased and without its dot, so "Take.WAV" gives "wav"; a name without an extension
    // gives an empty string and falls through to the input's container.
    const auto extension = output.getFileExtension().toLowerCase().trimCharactersAtStart (".");

    if (extension == "wav" || extension == "wave")
        return Container::wav;

    if (extension == "aif" || extension == "aiff" || extension == "aifc")
        return Container::aiff;

    if (extension == "flac")
        return Container::flac;

    struct Unwritten
    {
        const char* extensions;
        const char* name;
    };

    // Each entry may list several extensions separated by spaces. These are refused with
    // outputRefused instead of falling back, so that a file called song.mp3 does not end up
    // holding WAV data.
    for (const auto& format : { Unwritten { "mp3", "MP3" }, Unwritten { "ogg oga opus", "Ogg" },
                                Unwritten { "m4a mp4 aac alac", "MPEG-4 audio" }, Unwritten { "wma", "Windows Media" },
                                Unwritten { "caf", "Core Audio (CAF)" }, Unwritten { "w64", "Sony Wave64" },
                                Unwritten { "wv", "WavPack" }, Unwritten { "ape", "Monkey's Audio" },
                                Unwritten { "au snd", "Sun (AU)" } })
        if (juce::StringArray::fromTokens (format.extensions, " ", "").contains (extension))
            throw ToolError (ExitCode::outputRefused, "sorvel-render does not write " + juce::String (format.name) + " files ("
                                                          + output.getFullPathName()
                                                          + "); name the output .wav, .aiff or .flac");

    return input;
}

SampleFormat outputFormat (Container container, Container inputContainer, const SampleFormat& input)
{
    // Sample rate, channels and everything else not changed below are carried over from the input.
    auto format = input;

    if (container != inputContainer)
        format.metadata.clear();

    // The smallest of `depths` that holds the input's samples, else the largest.
    const auto nearest = [&input] (std::initializer_list<int> depths)
    {
        // The lists must run from small to large, since the first depth that fits is taken. For
        // FLAC, 8 bits becomes 16 and 32 becomes 24. Float input matches no depth here and gets
        // the last one, so it becomes 24 bits in AIFF and FLAC.
        for (auto depth : depths)
            if (depth >= input.bitsPerSample && ! input.isFloat)
                return depth;
        return *(depths.end() - 1);
    };

    switch (container)
    {
        case Container::wav:
            // A float WAV keeps its depth and its float flag; AIFF and FLAC are written as
            // integers, so the flag is cleared for them.
            if (! input.isFloat)
                format.bitsPerSample = nearest ({ 8, 16, 24, 32 });
            break;
        case Container::aiff:
            format.bitsPerSample = nearest ({ 8, 16, 24 });
            format.isFloat = false;
            break;
        case Container::flac:
            format.bitsPerSample = nearest ({ 16, 24 });
            format.isFloat = false;
            break;
    }

    return format;
}

std::unique_ptr<juce::AudioFormatWriter> createWriter (std::unique_ptr<juce::OutputStream> stream, Container container,
                                                       const SampleFormat& format)
{
    if (container == Container::wav)
        return WavFiles::createWriter (std::move (stream), format);

    std::unique_ptr<juce::AudioFormatWriter> writer;

    // The framework takes a raw pointer and owns it only if it returns a writer. Until then
    // `stream` keeps ownership and frees it on failure.
    if (container == Container::aiff)
        writer.reset (juce::AiffAudioFormat().createWriterFor (stream.get(), format.sampleRate, (unsigned int) format.channels,
                                                               format.bitsPerSample, format.metadata, 0));
    else
        writer.reset (juce::FlacAudioFormat().createWriterFor (stream.get(), format.sampleRate, (unsigned int) format.channels,
                                                               format.bitsPerSample, format.metadata,
                                                               5 /* the encoder's default compression level */));

    // Without this release the writer and `stream` would both delete the same object.
    if (writer != nullptr)
        stream.release(); // now owned by the writer

    return writer;
}

juce::String depthsWritten (Container container)
{
    switch (container)
    {
        case Container::wav: return "8, 16, 24 or 32 bits, or 32-bit float";
        case Container::aiff: return "8, 16 or 24 bits";
        case Container::flac: return "16 or 24 bits";
    }

    // Reached only by a value outside the three enumerators; a container added to the enum needs
    // its own case here and in nameOf.
    return {};
}

juce::String nameOf (Container container)
{
    switch (container)
    {
        case Container::wav: return "WAV";
        case Container::aiff: return "AIFF";
        case Container::flac: return "FLAC";
    }

    return {};
}
} // namespace AudioFiles

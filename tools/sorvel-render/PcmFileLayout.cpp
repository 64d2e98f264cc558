/*
 * Walks the chunk list of a WAV or AIFF stream to find the sample data, and builds a fresh header
 * to put in front of them. The first four bytes choose one of two walkers, which fill in the same
 * layout: the format chunk, the metadata chunks worth keeping, the start of the samples, and both
 * the claimed and the held byte counts. A fault before the samples throws; one after them becomes
 * a warning, or evidence that the recording was never finished. The header builder works from the
 * stored chunks alone, so it needs a layout that a walker has completed, and no stream.
 */
#include "PcmFileLayout.h"

namespace
{
using Damaged = PcmFileLayout::Damaged;

// A chunk name as the first four bytes of the chunk read little-endian, the
// way readInt() reads it from either kind of file.
constexpr juce::uint32 fourCC (const char (&name)[5])
{
    // Each character goes through an unsigned byte first, so that none is sign-extended into its
    // neighbours. "RIFF" gives 0x46464952.
    return (juce::uint32) (juce::uint8) name[0] | ((juce::uint32) (juce::uint8) name[1] << 8)
         | ((juce::uint32) (juce::uint8) name[2] << 16) | ((juce::uint32) (juce::uint8) name[3] << 24);
}

constexpr juce::uint32 placeholderSize = 0xffffffff;

// A chunk of metadata is kept for the framework's reader up to this size.
constexpr juce::uint32 largestKeptChunk = 1 << 20;

// A format chunk takes tens of bytes; one far larger is damaged.
constexpr juce::uint32 largestFormatChunk = 1 << 16;

// Accepts printable ASCII including the space, which "fmt " and "cue " need. Zero bytes and most
// sample values fail, and that is how the walkers notice that they have left the chunk list.
bool isChunkName (juce::uint32 id)
{
    for (int i = 0; i < 4; ++i)
        if (const auto c = (id >> (8 * i)) & 0xff; c < 0x20 || c > 0x7e)
            return false;
    return true;
}

juce::String nameOf (juce::uint32 id)
{
    juce::String name;
    for (int i = 0; i < 4; ++i)
        name += (juce::juce_wchar) ((id >> (8 * i)) & 0xff);
    return "'" + name + "'";
}

juce::String bytes (juce::int64 count)
{
    return juce::String (count) + (count == 1 ? " byte" : " bytes");
}

bool isOneOf (juce::uint32 id, std::initializer_list<juce::uint32> names)
{
    for (auto name : names)
        if (id == name)
            return true;
    return false;
}

bool keptForMetadata (PcmFileLayout::Family family, juce::uint32 id)
{
    if (family == PcmFileLayout::Family::riff)
        return isOneOf (id, { fourCC ("bext"), fourCC ("smpl"), fourCC ("inst"), fourCC ("INST"), fourCC ("cue "),
                              fourCC ("axml"), fourCC ("iXML"), fourCC ("LIST"), fourCC ("acid"), fourCC ("Trkn") });

    return isOneOf (id, { fourCC ("MARK"), fourCC ("COMT"), fourCC ("INST"), fourCC ("basc"), fourCC ("cate") });
}

// Positions are 64-bit while the size is 32-bit unsigned, so adding a size near 4 GiB cannot wrap.
// A chunk at 12 with size 3 has its body at 20, its end at 23 and its padded end at 24.
struct Chunk
{
    juce::uint32 id = 0;
    juce::uint32 size = 0;
    juce::int64 at = 0;

    juce::int64 body() const { return at + 8; }
    juce::int64 end() const { return body() + size; }
    juce::int64 paddedEnd() const { return end() + (size & 1); }
};

class ChunkReader
{
public:
    ChunkReader (juce::InputStream& s, PcmFileLayout::Family f) : stream (s), bigEndian (f == PcmFileLayout::Family::aiff)
    {
        fileEnd = stream.getTotalLength();
    }

    juce::int64 fileEnd = 0;

    // Little-endian even in an AIFF file, since the result is compared with fourCC() values, which
    // are built in that order.
    juce::uint32 readId (juce::int64 at)
    {
        stream.setPosition (at);
        return (juce::uint32) stream.readInt();
    }

    juce::uint32 read32 (juce::int64 at)
    {
        stream.setPosition (at);
        return (juce::uint32) (bigEndian ? stream.readIntBigEndian() : stream.readInt());
    }

    // The unsigned cast keeps values from 0x8000 up positive in the returned int.
    int read16 (juce::int64 at)
    {
        stream.setPosition (at);
        return (juce::uint16) (bigEndian ? stream.readShortBigEndian() : stream.readShort());
    }

    // Ignores the byte order flag: its callers read the ds64 chunk, which belongs to the
    // little-endian family.
    juce::int64 read64 (juce::int64 at)
    {
        stream.setPosition (at);
        return stream.readInt64();
    }

    // The caller sees to it that all eight header bytes lie in the file, or checks the file's
    // length before relying on the result.
    Chunk chunkAt (juce::int64 at)
    {
        Chunk chunk;
        chunk.at = at;
        chunk.id = readId (at);
        chunk.size = read32 (at + 4);
        return chunk;
    }

    // A chunk header whose name is four printable characters.
    bool startsAChunk (juce::int64 at) { return at + 8 <= fileEnd && isChunkName (readId (at)); }

    // The chunk as it lies in the file, with its pad byte.
    juce::MemoryBlock whole (const Chunk& chunk)
    {
        // The block starts zeroed and the pad byte is not read from the file, so the copy is
        // correctly padded even where the writer left the pad out. Callers limit the size and
        // check that the chunk ends within the file before coming here, which also keeps the int
        // cast in range.
        juce::MemoryBlock block ((size_t) (8 + chunk.size + (chunk.size & 1)), true);
        stream.setPosition (chunk.at);
        stream.read (block.getData(), (int) (8 + chunk.size));
        return block;
    }

private:
    juce::InputStream& stream;
    bool bigEndian;
};

// Where the walk goes past the sample data: what follows them is ignored if
// it cannot be followed, since the audio is all there.
struct AfterTheData
{
    bool damaged = false;
    juce::StringArray warnings;

    void note (const juce::String& text)
    {
        damaged = true;
        warnings.add (text);
    }
};

// The next chunk's position after a body of `size` bytes from `body`, also
// where the writer of an odd-sized chunk left out the pad byte.
juce::int64 nextChunk (ChunkReader& in, juce::int64 body, juce::int64 size)
{
    // With a body at 20 and size 3, the next chunk should be at 24. Position 23 is taken if no
    // chunk name is found at 24 but one is at 23. When both look like chunks the padded position
    // wins, as the format prescribes.
    const auto end = body + size;
    const auto padded = end + (size & 1);

    if ((size & 1) != 0 && padded < in.fileEnd && ! in.startsAChunk (padded) && in.startsAChunk (end))
        return end;

    return padded;
}

juce::int64 nextChunk (ChunkReader& in, const Chunk& chunk)
{
    return nextChunk (in, chunk.body(), chunk.size);
}

// Needs a stored format chunk with at least 16 body bytes, which the walk has checked by the time
// this is called. The 8 skipped bytes are the chunk's own header. Stereo at 24 bits gives 2 * 24 /
// 8 = 6 bytes a frame.
void readWavFormat (PcmFileLayout& layout)
{
    const auto* fmt = static_cast<const juce::uint8*> (layout.formatChunk.getData()) + 8;
    layout.formatTag = (int) juce::ByteOrder::littleEndianShort (fmt);
    layout.channels = (int) juce::ByteOrder::littleEndianShort (fmt + 2);
    const auto rate = (juce::int64) juce::ByteOrder::littleEndianInt (fmt + 4);
    const auto bytesPerSecond = (juce::int64) juce::ByteOrder::littleEndianInt (fmt + 8);
    layout.bitsPerSample = (int) juce::ByteOrder::littleEndianShort (fmt + 14);

    // As the framework's reader counts a frame.
    if (layout.bitsPerSample > 64 && rate > 0)
        layout.frameBytes = (int) (bytesPerSecond / rate);
    else
        layout.frameBytes = layout.channels * layout.bitsPerSample / 8;
}

PcmFileLayout readRiff (juce::InputStream& stream, juce::uint32 first)
{
    PcmFileLayout layout;
    layout.family = PcmFileLayout::Family::riff;
    ChunkReader in (stream, layout.family);
    const auto fileEnd = in.fileEnd;
    const bool is64 = first != fourCC ("RIFF");
    layout.kind = is64 ? (first == fourCC ("RF64") ? "RF64" : "BW64") : "WAV";

    if (fileEnd < 12)
        throw Damaged ("it ends inside its header, after " + bytes (fileEnd));

    // Stays at the end of the file when the header gives a placeholder. The data chunk then cannot
    // lie beyond it, so the later check never fires with an empty size text.
    juce::int64 riffEnd = fileEnd;
    juce::String riffSize;
    juce::int64 ds64DataSize = 0;
    juce::int64 position = 12;

    if (! is64)
    {
        if (const auto size = in.read32 (4); size != placeholderSize)
        {
            // The RIFF size leaves out the 8 bytes of the name and the size itself: 992 means that
            // the chunk ends at byte 1000.
            riffEnd = 8 + (juce::int64) size;
            riffSize = "its RIFF size (" + bytes (size) + ")";
        }
    }
    else
    {
        const auto ds64 = in.chunkAt (12);

        // The length is tested along with the name because the header was read before it was known
        // to fit.
        if (fileEnd < 20 || ds64.id != fourCC ("ds64"))
            throw Damaged ("an " + layout.kind + " file begins with a ds64 chunk, which holds its sizes; this one "
                           + (fileEnd < 20 ? juce::String ("ends first") : "begins with " + nameOf (ds64.id)));

        // The body opens with three 64-bit values: RIFF size, data size and frame count. The first
        // two are used here.
        if (ds64.size < 24)
            throw Damaged ("its ds64 chunk is too short for its sizes (" + bytes (ds64.size) + ")");

        if (ds64.end() > fileEnd)
            throw Damaged ("its ds64 chunk claims " + bytes (ds64.size) + ", past the end of the file (" + bytes (fileEnd) + ")");

        const auto riff64 = in.read64 (ds64.body());
        ds64DataSize = in.read64 (ds64.body() + 8);

        if (riff64 < 0)
            throw Damaged ("its ds64 chunk gives a negative RIFF size (" + juce::String (riff64) + ")");

        if (ds64DataSize < 0)
            throw Damaged ("its ds64 chunk gives a negative data size (" + juce::String (ds64DataSize) + ")");

        // Capping an oversized value before adding 8 avoids overflow for sizes near the 64-bit
        // limit. Any end past the file has the same effect on the walk.
        riffEnd = riff64 >= fileEnd ? fileEnd + 8 : 8 + riff64;
        riffSize = "the RIFF size in its ds64 chunk (" + bytes (riff64) + ")";
        position = ds64.paddedEnd();
    }

    bool haveFormat = false, haveData = false, dataSizeIsZero = false;
    juce::int64 dataChunkAt = -1;
    AfterTheData after;

    // Fewer than 8 bytes left over cannot hold a chunk header, so they end the walk without a
    // complaint.
    while (position + 8 <= fileEnd)
    {
        // Past the RIFF chunk (an appended tag, say) there are no more WAV chunks.
        if (haveData && position >= riffEnd)
            break;

        const auto chunk = in.chunkAt (position);

        if (! isChunkName (chunk.id))
        {
            if (haveData)
            {
                after.note ("the bytes after the audio data, from byte " + juce::String (position) + " on, are not a chunk; they are ignored");
                break;
            }

            throw Damaged ("the bytes at byte " + juce::String (position) + " are not a chunk (a chunk before them has a wrong size?)");
        }

        auto next = nextChunk (in, chunk);

        // This case comes before the test for running past the end of the file, because an
        // overlong data chunk means a file cut short, not a broken chunk list. A second data chunk
        // is stepped over and the first one counts.
        if (chunk.id == fourCC ("data"))
        {
            if (! haveData)
            {
                haveData = true;
                dataChunkAt = position;
                layout.dataStart = chunk.body();
                // Provisionally everything up to the end of the file; trimmed to the claim after
                // the walk.
                layout.heldBytes = fileEnd - chunk.body();

                // A positive ds64 size overrides the chunk's own 32-bit field. If the ds64 size is
                // 0, the 32-bit field still counts unless it is the placeholder.
                if (is64 && ds64DataSize > 0)
                    layout.claimedBytes = ds64DataSize;
                else if (chunk.size == placeholderSize)
                    layout.sizeIsPlaceholder = true;
                else
                    layout.claimedBytes = chunk.size;

                dataSizeIsZero = ! layout.sizeIsPlaceholder && layout.claimedBytes == 0;

                // Since the walk stops here, a format chunk has to come before data that reach the
                // end of the file.
                if (layout.sizeIsPlaceholder || layout.claimedBytes >= fileEnd - chunk.body())
                    break; // the data run to the end of the file

                // The step computed earlier used the 32-bit size, which in an RF64 file is usually
                // the placeholder and would jump past the chunks that follow. The claim is known
                // to be smaller than what is left in the file, so this sum stays within it, pad
                // byte aside.
                next = nextChunk (in, chunk.body(), layout.claimedBytes);
            }
        }
        else if (chunk.end() > fileEnd)
        {
            if (haveData)
            {
                after.note ("its " + nameOf (chunk.id) + " chunk after the audio data claims " + bytes (chunk.size)
                            + ", past the end of the file; it is ignored");
                break;
            }

            throw Damaged ("its " + nameOf (chunk.id) + " chunk at byte " + juce::String (position) + " claims " + bytes (chunk.size)
                           + ", past the end of the file (" + bytes (fileEnd) + ")");
        }
        else if (chunk.id == fourCC ("fmt "))
        {
            if (chunk.size < 16 || chunk.size > largestFormatChunk)
                throw Damaged ("its format chunk is too " + juce::String (chunk.size < 16 ? "short" : "long") + " (" + bytes (chunk.size) + ")");

            // The first format chunk counts; a later one is checked for size and then passed over.
            if (! haveFormat)
                layout.formatChunk = in.whole (chunk);

            haveFormat = true;
        }
        else if (keptForMetadata (layout.family, chunk.id) && chunk.size > 0 && chunk.size <= largestKeptChunk)
        {
            // Chunks found before and after the audio are gathered in file order, each with its
            // header and pad byte, so that cleanHeader() can write them out as one run.
            layout.otherChunks.append (in.whole (chunk).getData(), 8 + chunk.size + (chunk.size & 1));
        }

        position = next;
    }

    if (! haveFormat)
        throw Damaged ("it has no format chunk (\"fmt \")");

    if (! haveData)
        throw Damaged ("it has no data chunk");

    // Tested after the walk because the walk itself goes on past the RIFF end until it has found
    // the data.
    if (dataChunkAt >= riffEnd)
        throw Damaged (riffSize + " ends before its data chunk, at byte " + juce::String (dataChunkAt));

    // An empty data chunk followed by what cannot be chunks: its size is the
    // recorder's placeholder and the audio follows.
    if (dataSizeIsZero && after.damaged)
    {
        // The held bytes stay untrimmed. An empty data chunk with its body at 44 in a 1000-byte
        // file therefore yields 956 bytes of audio, and the warnings go because the bytes they
        // call ignored are that audio.
        layout.sizeIsPlaceholder = true;
        after.warnings.clear();
    }

    // A claim of 4000 with 1000 bytes present leaves 1000 held; with 6000 present it leaves 4000.
    // Comparing the two figures tells a caller whether the file was cut short.
    if (! layout.sizeIsPlaceholder)
        layout.heldBytes = juce::jmin (layout.heldBytes, juce::jmax (layout.claimedBytes, (juce::int64) 0));

    layout.warnings.addArray (after.warnings);
    readWavFormat (layout);
    return layout;
}

// Follows the same walk as readRiff(), but the length of the audio comes from two places, the
// frame count in COMM and the size of SSND, which are reconciled after the loop. The two chunks
// may come in either order, unless SSND reaches the end of the file and so ends the walk.
PcmFileLayout readAiff (juce::InputStream& stream)
{
    PcmFileLayout layout;
    layout.family = PcmFileLayout::Family::aiff;
    ChunkReader in (stream, layout.family);
    const auto fileEnd = in.fileEnd;

    if (fileEnd < 12)
        throw Damaged ("it ends inside its header, after " + bytes (fileEnd));

    layout.formType = in.readId (8);
    layout.kind = layout.formType == fourCC ("AIFC") ? "AIFF-C" : "AIFF";

    juce::int64 formEnd = fileEnd;
    juce::String formSize;

    if (const auto size = in.read32 (4); size != placeholderSize)
    {
        formEnd = 8 + (juce::int64) size;
        formSize = "its FORM size (" + bytes (size) + ")";
    }

    bool haveComm = false, haveSound = false, soundChunkFits = false;
    juce::int64 frames = 0, soundBytes = 0, soundChunkAt = -1;
    juce::int64 position = 12;
    AfterTheData after;

    while (position + 8 <= fileEnd)
    {
        if (haveSound && position >= formEnd)
            break;

        const auto chunk = in.chunkAt (position);

        if (! isChunkName (chunk.id))
        {
            if (haveSound)
            {
                after.note ("the bytes after the audio data, from byte " + juce::String (position) + " on, are not a chunk; they are ignored");
                break;
            }

            throw Damaged ("the bytes at byte " + juce::String (position) + " are not a chunk (a chunk before them has a wrong size?)");
        }

        auto next = nextChunk (in, chunk);

        // As with the WAV data chunk, this is tested before the general check against the file's
        // end, so that a truncated file can still be read.
        if (chunk.id == fourCC ("SSND") && ! haveSound)
        {
            // The samples are preceded by two 32-bit fields, offset and block size, and both must
            // be present.
            if (chunk.body() + 8 > fileEnd)
                throw Damaged ("its sound data chunk (SSND) ends inside its own header");

            const auto offset = (juce::int64) in.read32 (chunk.body());
            haveSound = true;
            soundChunkAt = position;
            // The offset moves the first sample further into the chunk: a body at 100 with offset
            // 16 puts it at 124.
            layout.dataStart = chunk.body() + 8 + offset;

            if (layout.dataStart > fileEnd)
                throw Damaged ("its sound data chunk (SSND) puts the samples " + bytes (offset) + " on, past the end of the file");

            layout.heldBytes = fileEnd - layout.dataStart;
            // The chunk size covers the two fields and the offset, so 1008 with offset 0 means
            // 1000 sample bytes. A size too small for them counts as none instead of going
            // negative.
            soundBytes = chunk.size == placeholderSize ? layout.heldBytes : juce::jmax ((juce::int64) 0, (juce::int64) chunk.size - 8 - offset);
            soundChunkFits = chunk.size != placeholderSize && chunk.end() <= fileEnd;

            if (chunk.size == placeholderSize || chunk.end() >= fileEnd)
                break;
        }
        else if (chunk.end() > fileEnd)
        {
            if (haveSound)
            {
                after.note ("its " + nameOf (chunk.id) + " chunk after the audio data claims " + bytes (chunk.size)
                            + ", past the end of the file; it is ignored");
                break;
            }

            throw Damaged ("its " + nameOf (chunk.id) + " chunk at byte " + juce::String (position) + " claims " + bytes (chunk.size)
                           + ", past the end of the file (" + bytes (fileEnd) + ")");
        }
        else if (chunk.id == fourCC ("COMM") && ! haveComm)
        {
            // The 18 bytes are channels (2), frame count (4), bits per sample (2) and an 80-bit
            // sample rate (10). The rate is not decoded here, but it stays in the stored chunk.
            if (chunk.size < 18 || chunk.size > largestFormatChunk)
                throw Damaged ("its COMM chunk is too " + juce::String (chunk.size < 18 ? "short" : "long") + " (" + bytes (chunk.size) + ")");

            haveComm = true;
            layout.formatChunk = in.whole (chunk);
            layout.channels = in.read16 (chunk.body());
            frames = in.read32 (chunk.body() + 2);
            layout.bitsPerSample = in.read16 (chunk.body() + 6);
            layout.frameBytes = layout.channels * layout.bitsPerSample / 8;

            // AIFF-C adds a four-character compression type straight after the rate. Its presence
            // is judged by the chunk's size, so plain 18-byte chunks leave the field empty.
            if (chunk.size >= 22)
            {
                const auto type = in.readId (chunk.body() + 18);
                layout.compression = nameOf (type).unquoted();
            }
        }
        else if (keptForMetadata (layout.family, chunk.id) && chunk.size > 0 && chunk.size <= largestKeptChunk)
        {
            layout.otherChunks.append (in.whole (chunk).getData(), 8 + chunk.size + (chunk.size & 1));
        }

        position = next;
    }

    if (! haveComm)
        throw Damaged ("it has no COMM chunk, which gives its sample format");

    if (! haveSound)
        throw Damaged ("it has no sound data chunk (SSND)");

    if (soundChunkAt >= formEnd)
        throw Damaged (formSize + " ends before its sound data chunk, at byte " + juce::String (soundChunkAt));

    // A frame count of 0 with audio in or after the sound data chunk: a
    // recording never finished.
    if (frames == 0 && (soundBytes > 0 || after.damaged))
    {
        // With a sized sound chunk the audio ends where that chunk does. With an empty one, whose
        // following bytes were no chunks, it runs to the end of the file. Returning here also
        // drops the warnings that called those bytes ignored.
        layout.sizeIsPlaceholder = true;

        if (soundBytes > 0)
            layout.heldBytes = juce::jmin (layout.heldBytes, soundBytes);

        return layout;
    }

    layout.warnings.addArray (after.warnings);

    // The frame count is the claim; a sound data chunk that ends within the
    // file says how much of it is there.
    layout.claimedBytes = frames * layout.frameBytes;

    // For 1000 frames of 4 bytes the claim is 4000. A sound chunk of 3000 bytes that ends within
    // the file lowers it to 3000. One that runs past the end leaves the claim at 4000, so that the
    // shortfall shows against the held bytes.
    if (soundChunkFits)
        layout.claimedBytes = juce::jmin (layout.claimedBytes, soundBytes);

    // Excludes chunks after the audio as well as sound bytes beyond the frame count. The result
    // need not be a whole number of frames.
    layout.heldBytes = juce::jmin (layout.heldBytes, soundBytes, layout.claimedBytes);
    return layout;
}

// Going through an unsigned 32-bit value keeps the bit pattern of sizes between 2 and 4 GiB, which
// a signed int cannot represent.
void append32 (juce::MemoryOutputStream& out, juce::int64 value, bool bigEndian)
{
    if (bigEndian)
        out.writeIntBigEndian ((int) (juce::uint32) value);
    else
        out.writeInt ((int) (juce::uint32) value);
}
} // namespace

// The name is passed on to readRiff(), which needs it to tell RF64 and BW64, with their ds64
// chunk, from plain RIFF.
PcmFileLayout PcmFileLayout::read (juce::InputStream& stream)
{
    if (stream.getTotalLength() < 12)
        throw Damaged ("it ends inside its header");

    stream.setPosition (0);
    const auto first = (juce::uint32) stream.readInt();

    if (first == fourCC ("RIFF") || first == fourCC ("RF64") || first == fourCC ("BW64"))
        return readRiff (stream, first);

    if (first == fourCC ("FORM"))
        return readAiff (stream);

    throw Damaged ("it is neither a WAV nor an AIFF file");
}

juce::MemoryBlock PcmFileLayout::cleanHeader (juce::int64 frames) const
{
    const auto dataBytes = frames * frameBytes;
    juce::MemoryOutputStream out;

    if (family == Family::aiff)
    {
        // Works on a copy, so the layout stays unchanged and can give headers for other frame
        // counts. The count sits 2 bytes into the body, after the channel count, and is stored
        // big-endian.
        auto comm = formatChunk;
        auto* frameCount = static_cast<juce::uint8*> (comm.getData()) + 8 + 2;
        const auto count = (juce::uint32) frames;
        frameCount[0] = (juce::uint8) (count >> 24);
        frameCount[1] = (juce::uint8) (count >> 16);
        frameCount[2] = (juce::uint8) (count >> 8);
        frameCount[3] = (juce::uint8) count;

        // Adds the form type (4), the stored chunks, the SSND header with its two fields (16) and
        // the samples. A 26-byte COMM chunk, no metadata and 4000 sample bytes give 4046.
        const auto formSize = 4 + (juce::int64) comm.getSize() + (juce::int64) otherChunks.getSize() + 16 + dataBytes;
        out.write ("FORM", 4);
        append32 (out, formSize, true);
        // Written little-endian because it was read that way, which restores the original
        // character order.
        out.writeInt ((int) formType);
        out << comm << otherChunks;
        out.write ("SSND", 4);
        // Unlike the FORM size, this covers the offset and block size fields and the samples: 4008
        // for 4000 sample bytes.
        append32 (out, 8 + dataBytes, true);
        out.writeIntBigEndian (0); // offset
        out.writeIntBigEndian (0); // block size
        return out.getMemoryBlock();
    }

    const auto chunksBytes = (juce::int64) formatChunk.getSize() + (juce::int64) otherChunks.getSize();
    // Adds "WAVE" (4), the stored chunks, the data chunk's header (8) and the padded samples. With
    // a 24-byte format chunk, 4000 sample bytes give 4036. Odd data count their pad byte here but
    // not in the data chunk's own size.
    const auto riffSize = 4 + chunksBytes + 8 + dataBytes + (dataBytes & 1);

    if (riffSize <= (juce::int64) placeholderSize)
    {
        out.write ("RIFF", 4);
        append32 (out, riffSize, false);
        out.write ("WAVE", 4);
        out << formatChunk << otherChunks;
        out.write ("data", 4);
        append32 (out, dataBytes, false);
        return out.getMemoryBlock();
    }

    // Too large for 32-bit sizes: both 32-bit fields hold -1, the 0xffffffff placeholder, and the
    // real sizes go into the ds64 chunk, which has to come first.
    out.write ("RF64", 4);
    out.writeInt (-1);
    out.write ("WAVE", 4);
    out.write ("ds64", 4);
    // Three 64-bit values and the 32-bit table length: 3 * 8 + 4 = 28.
    out.writeInt (28);
    // The ds64 chunk itself, 8 header bytes and 28 of body, was not part of the size computed
    // above.
    out.writeInt64 (riffSize + 36);
    out.writeInt64 (dataBytes);
    out.writeInt64 (frames);
    out.writeInt (0); // no table of other chunk sizes
    out << formatChunk << otherChunks;
    out.write ("data", 4);
    out.writeInt (-1);
    return out.getMemoryBlock();
}

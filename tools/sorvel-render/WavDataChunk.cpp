/*
 * Walks the chunks of a RIFF or RF64 stream and reports where the sample data starts, what size
 * the header claims and what the stream really holds. RIFF sizes are 32-bit, while RF64 takes its
 * 64-bit sizes from a ds64 chunk that must come first. Stop conditions follow the framework's
 * reader, so both should agree on the data chunk; a change to the walk has to keep that match.
 */
#include "WavDataChunk.h"

namespace
{
// Packs the letters lowest byte first, as readInt() reads them, so names compare as integers:
// "RIFF" becomes 0x46464952.
constexpr juce::uint32 chunkName (const char (&name)[5])
{
    return (juce::uint32) (juce::uint8) name[0] | ((juce::uint32) (juce::uint8) name[1] << 8)
         | ((juce::uint32) (juce::uint8) name[2] << 16) | ((juce::uint32) (juce::uint8) name[3] << 24);
}

// Chunks the framework's reader knows: an unknown one of size 0 ends its walk.
bool isKnownChunk (juce::uint32 name)
{
    for (auto known : { chunkName ("fmt "), chunkName ("data"), chunkName ("bext"), chunkName ("smpl"),
                        chunkName ("inst"), chunkName ("INST"), chunkName ("cue "), chunkName ("axml"),
                        chunkName ("iXML"), chunkName ("LIST"), chunkName ("acid"), chunkName ("Trkn") })
        if (name == known)
            return true;
    return false;
}

constexpr juce::uint32 placeholderSize = 0xffffffff;
} // namespace

std::optional<WavDataChunk> WavDataChunk::find (juce::InputStream& stream)
{
    const auto streamStart = stream.getPosition();
    const auto streamEnd = stream.getTotalLength();

    if (streamEnd < 0)
        return std::nullopt;

    const auto first = (juce::uint32) stream.readInt();
    bool isRF64 = false;
    juce::uint64 end = 0;

    if (first == chunkName ("RF64"))
    {
        // The 32-bit size is passed over, as the real one comes from ds64. Without that chunk
        // `end` stays 0, the walk never starts and the result is empty.
        stream.skipNextBytes (4);
        isRF64 = true;
    }
    else if (first == chunkName ("RIFF"))
    {
        end = (juce::uint64) (juce::uint32) stream.readInt() + (juce::uint64) stream.getPosition();
    }
    else
    {
        return std::nullopt;
    }

    const auto startOfRiff = stream.getPosition();

    if ((juce::uint32) stream.readInt() != chunkName ("WAVE"))
        return std::nullopt;

    juce::int64 ds64DataSize = 0;

    if (isRF64 && (juce::uint32) stream.readInt() == chunkName ("ds64"))
    {
        const auto length = (juce::uint32) stream.readInt();

        if (length < 28)
            return std::nullopt;

        // Chunks are padded to an even length, so a length of 29 moves on by 30. The end is taken
        // before the reads below shift the position.
        const auto chunkEnd = stream.getPosition() + length + (length & 1);
        end = (juce::uint64) stream.readInt64() + (juce::uint64) startOfRiff;
        ds64DataSize = stream.readInt64();
        stream.setPosition (chunkEnd);
    }

    std::optional<WavDataChunk> found;

    while ((juce::uint64) stream.getPosition() < end && ! stream.isExhausted())
    {
        const auto name = (juce::uint32) stream.readInt();
        const auto length = (juce::uint32) stream.readInt();
        auto chunkEnd = stream.getPosition() + length + (length & 1);

        if (name == chunkName ("data"))
        {
            WavDataChunk chunk;
            chunk.start = stream.getPosition();
            chunk.heldBytes = juce::jmax ((juce::int64) 0, streamEnd - chunk.start);

            if (! isRF64)
            {
                chunk.claimedBytes = length;
                chunk.sizeIsPlaceholder = length == placeholderSize;
            }
            else if (ds64DataSize > 0)
            {
                chunk.claimedBytes = ds64DataSize;
                // The 32-bit length may be only a placeholder here, so the end is worked out again
                // from the 64-bit size.
                chunkEnd = stream.getPosition() + ds64DataSize + (ds64DataSize & 1);
            }
            else
            {
                // With no size in ds64 the chunk's own 32-bit length counts, unless it is the
                // placeholder, which leaves the claim at 0.
                chunk.sizeIsPlaceholder = length == placeholderSize;
                chunk.claimedBytes = chunk.sizeIsPlaceholder ? 0 : length;
            }

            // The walk goes on after a match, so a later data chunk would replace this one.
            found = chunk;
        }
        else if (! isKnownChunk (name) && chunkEnd <= stream.getPosition())
        {
            break;
        }

        // A cut-short or placeholder-sized data chunk usually ends the walk here, with `found`
        // already set.
        if (chunkEnd > streamEnd)
            break; // the reader's next read would find the stream exhausted

        stream.setPosition (chunkEnd);
    }

    // Puts the stream back where the caller had it, so that a reader can parse it from the same
    // place.
    stream.setPosition (streamStart);
    return found;
}

/*
 * Presents a memory block and a stretch of another stream as one seekable stream with positions
 * counted from 0. A single position drives everything: below the head's size it indexes the block,
 * above it maps to an offset in the region.
 */
#include "SplicedInputStream.h"

SplicedInputStream::SplicedInputStream (juce::MemoryBlock h, std::unique_ptr<juce::InputStream> s, juce::int64 start,
                                        juce::int64 length)
    : head (std::move (h)), source (std::move (s)), regionStart (start), regionLength (length)
{
}

juce::int64 SplicedInputStream::getTotalLength()
{
    return (juce::int64) head.getSize() + regionLength;
}

bool SplicedInputStream::isExhausted()
{
    return position >= getTotalLength();
}

int SplicedInputStream::read (void* destBuffer, int maxBytesToRead)
{
    auto* dest = static_cast<char*> (destBuffer);
    const auto headSize = (juce::int64) head.getSize();
    int done = 0;

    if (position < headSize && maxBytesToRead > 0)
    {
        const auto n = (int) juce::jmin ((juce::int64) maxBytesToRead, headSize - position);
        std::memcpy (dest, static_cast<const char*> (head.getData()) + position, (size_t) n);
        position += n;
        done += n;
    }

    // One read may cross the seam. With a 44-byte head, a long region and position 40, a request
    // for 100 copies 4 bytes from the head, then wants 96 from the region's start.
    const auto wanted = (int) juce::jmin ((juce::int64) (maxBytesToRead - done), getTotalLength() - position);

    // The source is sought before each read, so its own position need not be kept in step. If that
    // fails, the head bytes already copied are still returned.
    if (wanted > 0 && source->setPosition (regionStart + position - headSize))
    {
        // A negative result counts as nothing read, so the position cannot move backwards.
        const auto got = juce::jmax (0, source->read (dest + done, wanted));
        position += got;
        done += got;
    }

    return done;
}

juce::int64 SplicedInputStream::getPosition()
{
    return position;
}

bool SplicedInputStream::setPosition (juce::int64 newPosition)
{
    position = juce::jlimit ((juce::int64) 0, getTotalLength(), newPosition);
    return true;
}

#include "FlacSampleCount.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include "SplicedInputStream.h"

namespace
{
// Where the stream header (STREAMINFO) lies: after "fLaC", which may follow
// an ID3v2 tag, and its block header; -1 if it is not there.
juce::int64 streamInfoStart (juce::InputStream& in)
{
    juce::int64 start = 0;
    char head[10] {};

    if (in.read (head, 10) == 10 && std::memcmp (head, "ID3", 3) == 0)
        start = 10 + (((juce::int64) (head[6] & 0x7f) << 21) | ((juce::int64) (head[7] & 0x7f) << 14)
                      | ((juce::int64) (head[8] & 0x7f) << 7) | (juce::int64) (head[9] & 0x7f));

    char marker[5] {};
    in.setPosition (start);

    // Metadata block type 0 is the stream header, 34 bytes long.
    if (in.read (marker, 5) != 5 || std::memcmp (marker, "fLaC", 4) != 0 || (marker[4] & 0x7f) != 0)
        return -1;

    return start + 8;
}
} // namespace

juce::int64 countFlacSamples (const juce::File& file)
{
    juce::FileInputStream in (file);
    const auto info = in.openedOk() ? streamInfoStart (in) : -1;

    if (info < 0 || info + 34 > in.getTotalLength())
        return -1;

    // Where the stream header gives no length, the framework's reader counts
    // the samples as it decodes them all: so it is given a header without.
    // The 36-bit total sample count takes the low four bits of byte 13 of the
    // stream header and bytes 14 to 17.
    juce::MemoryBlock head;
    in.setPosition (0);
    in.readIntoMemoryBlock (head, (ssize_t) (info + 18));
    auto* count = static_cast<juce::uint8*> (head.getData()) + info + 13;
    count[0] &= 0xf0;
    std::fill (count + 1, count + 5, (juce::uint8) 0);

    const auto headSize = (juce::int64) head.getSize();
    auto* spliced = new SplicedInputStream (std::move (head), std::make_unique<juce::FileInputStream> (file), headSize,
                                            in.getTotalLength() - headSize);
    std::unique_ptr<juce::AudioFormatReader> reader (juce::FlacAudioFormat().createReaderFor (spliced, true));
    return reader != nullptr ? reader->lengthInSamples : 0;
}

/*
 * Parses a MIDI file held in memory from front to back with a small big-endian cursor. read()
 * checks the header, walks the chunks it counts and hands each track to readTrack(), which appends
 * to one shared event list and updates one shared earliest tempo. An unreadable event ends only
 * its own track and keeps what came before it, while a chunk size that does not fit rejects the
 * whole file. Times stay in ticks until secondsAt() converts them.
 */
#include "MidiFileReader.h"

#include <algorithm>

namespace MidiFileReader
{
namespace
{
// The take methods check the length themselves and leave the position alone when too few bytes
// remain. skip() does not check: its caller must first make sure that `count` is at most
// `remaining`, which would otherwise wrap round to a huge value.
class Bytes
{
public:
    Bytes (const juce::uint8* start, size_t size) : data (start), remaining (size) {}

    std::optional<juce::uint32> take32()
    {
        if (remaining < 4)
            return std::nullopt;

        const auto value = juce::ByteOrder::bigEndianInt (data);
        skip (4);
        return value;
    }

    std::optional<juce::uint16> take16()
    {
        if (remaining < 2)
            return std::nullopt;

        const auto value = juce::ByteOrder::bigEndianShort (data);
        skip (2);
        return value;
    }

    void skip (size_t count) noexcept
    {
        data += count;
        remaining -= count;
    }

    const juce::uint8* data;
    size_t remaining;
};

// Puts the first character in the top byte, the order take32() gives, so chunk names compare as
// plain numbers. `name` must have at least four characters.
constexpr juce::uint32 chunkId (const char* name) noexcept
{
    return ((juce::uint32) (juce::uint8) name[0] << 24) | ((juce::uint32) (juce::uint8) name[1] << 16)
         | ((juce::uint32) (juce::uint8) name[2] << 8) | (juce::uint32) (juce::uint8) name[3];
}

struct Tempo
{
    double tick = 0.0;
    double bpm = 0.0;
};

// One track: its events by delta time, with running status, up to the end
// of the chunk or the first event that cannot be read (as the framework's
// reader ends a track).
void readTrack (const juce::uint8* data, int size, std::vector<Event>& events, std::optional<Tempo>& firstTempo)
{
    double tick = 0.0;
    juce::uint8 lastStatusByte = 0;
    // Events of earlier tracks lie before this index, and the reordering at the end must leave
    // them alone.
    const auto firstOfTrack = events.size();

    while (size > 0)
    {
        const auto delay = juce::MidiMessage::readVariableLengthValue (data, size);

        if (! delay.isValid())
            break;

        data += delay.bytesUsed;
        size -= delay.bytesUsed;
        tick += delay.value;

        if (size <= 0)
            break;

        int used = 0;
        // An event under running status leaves out its status byte, so the last channel status is
        // passed in to stand for it.
        juce::MidiMessage message (data, size, used, lastStatusByte, tick);

        if (used <= 0)
            break;

        data += used;
        size -= used;

        const auto status = *message.getRawData();

        // Only channel statuses are remembered: after 0x93 a meta event (0xff) changes nothing,
        // and a following event without a status byte is still read as 0x93.
        if ((status & 0xf0) != 0xf0)
            lastStatusByte = status;

        if (message.isTempoMetaEvent())
        {
            // Tracks are read one after another, so a later track may hold an earlier tempo. At
            // equal ticks the one read first stays. Half a second per quarter note gives 60 / 0.5
            // = 120.
            if (! firstTempo || tick < firstTempo->tick)
                firstTempo = Tempo { tick, 60.0 / message.getTempoSecondsPerQuarterNote() };
        }
        else if (! message.isMetaEvent() && ! message.isSysEx() && (status & 0xf0) != 0xf0)
            events.push_back ({ tick, std::move (message) });
    }

    // At one tick, note-offs before note-ons: a note that ends where the
    // next one of its pitch starts does not cut that one short.
    for (auto begin = events.begin() + (std::ptrdiff_t) firstOfTrack; begin != events.end();)
    {
        auto end = begin + 1;
        while (end != events.end() && juce::exactlyEqual (end->time, begin->time))
            ++end;

        // isNoteOff() also accepts a note-on with velocity 0, so those move forward too. Being
        // stable, the partition keeps the file's order within both groups.
        std::stable_partition (begin, end, [] (const Event& e) { return e.message.isNoteOff(); });
        begin = end;
    }
}
} // namespace

double Contents::secondsAt (double ticks, double bpm) const noexcept
{
    // With 480 ticks per quarter note at 120 bpm, tick 960 is 960 / 480 * 60 / 120 = 1 second.
    if (timeFormat > 0)
        return ticks / timeFormat * 60.0 / bpm;

    // For 0xe728 the high byte is -25 and the low byte 40, which makes 25 * 40 = 1000 ticks a
    // second. A zero in either place gives time 0 instead of a division by zero.
    const auto framesPerSecond = -(timeFormat >> 8);
    const auto ticksPerFrame = timeFormat & 0xff;
    return framesPerSecond > 0 && ticksPerFrame > 0 ? ticks / (framesPerSecond * ticksPerFrame) : 0.0;
}

std::optional<Contents> read (const juce::MemoryBlock& file)
{
    if (file.getSize() > maximumFileSize)
        return std::nullopt;

    Bytes bytes (static_cast<const juce::uint8*> (file.getData()), file.getSize());
    auto id = bytes.take32();

    // A RIFF MIDI file holds the standard file a few words in.
    if (id && *id == chunkId ("RIFF"))
        for (int i = 0; i < 8 && id && *id != chunkId ("MThd"); ++i)
            id = bytes.take32();

    if (! id || *id != chunkId ("MThd"))
        return std::nullopt;

    const auto headerSize = bytes.take32();

    if (! headerSize || *headerSize > bytes.remaining || *headerSize < 6)
        return std::nullopt;

    // What will remain once the whole header is past, worked out before its fields are taken: of a
    // ten-byte header six bytes are read and the other four skipped below.
    const auto afterHeader = bytes.remaining - *headerSize;
    const auto type = bytes.take16();
    const auto tracks = bytes.take16();
    const auto timeFormat = bytes.take16();

    if (! type || *type > 2 || ! tracks || (*type == 0 && *tracks != 1) || ! timeFormat)
        return std::nullopt;

    bytes.skip (bytes.remaining - afterHeader);

    Contents contents;
    contents.timeFormat = (short) *timeFormat;
    std::optional<Tempo> firstTempo;

    for (int track = 0; track < *tracks; ++track)
    {
        const auto chunk = bytes.take32();
        const auto size = bytes.take32();

        // This check covers both the skip() below and the cast to int, since `remaining` is never
        // above maximumFileSize.
        if (! chunk || ! size || *size > bytes.remaining)
            return std::nullopt;

        // A chunk of another kind is passed over, but still uses up one of the counted tracks.
        if (*chunk == chunkId ("MTrk"))
            readTrack (bytes.data, (int) *size, contents.events, firstTempo);

        bytes.skip (*size);
    }

    // Anything after the tracks the header counts is damage.
    if (bytes.remaining != 0)
        return std::nullopt;

    if (firstTempo)
        contents.firstTempo = firstTempo->bpm;

    return contents;
}
} // namespace MidiFileReader

// libFuzzer target for sorvel-render's MIDI file reader, which takes files
// from anywhere. Any bytes must be read without a crash, a hang or a read
// outside the input. Where the header is the usual six bytes and counts
// fewer than 32768 tracks, the reader must agree with the framework's own
// reader: it takes the same files and gives the same channel events at the
// same ticks (tracks one after another), the note-offs of a tick first. A
// longer header is skipped as the file format says (the framework reads its
// extra bytes as tracks), and a shorter one is refused.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <optional>
#include <vector>

#include "MidiFileReader.h"

namespace
{
void checkAt (bool condition, int line)
{
    if (! condition)
    {
        std::fprintf (stderr, "MidiFileFuzz.cpp:%d: check failed\n", line);
        std::abort();
    }
}
#define check(condition) checkAt ((condition), __LINE__)

bool isChannelEvent (const juce::MidiMessage& m)
{
    return (*m.getRawData() & 0xf0) != 0xf0;
}

// Where the header starts, if the file has one (directly or inside a RIFF
// file, as both readers look for it).
std::optional<std::size_t> headerStart (const std::uint8_t* data, std::size_t size)
{
    const auto word = [&] (std::size_t at) { return juce::ByteOrder::bigEndianInt (data + at); };
    std::size_t at = 0;

    if (size >= 4 && word (0) == juce::ByteOrder::bigEndianInt ("RIFF"))
        for (at = 4; at + 4 <= size && at <= 32 && word (at) != juce::ByteOrder::bigEndianInt ("MThd"); at += 4) {}

    if (at + 14 > size || word (at) != juce::ByteOrder::bigEndianInt ("MThd"))
        return std::nullopt;

    return at;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const juce::MemoryBlock bytes (data, size);
    const auto ours = MidiFileReader::read (bytes);

    if (ours)
        for (const auto& e : ours->events)
            check (e.time >= 0.0 && std::isfinite (ours->secondsAt (e.time, 120.0)));

    // The framework's reader reads a header of any length as six bytes, and
    // takes a track count above 32767 as none.
    const auto header = headerStart (data, size);
    if (! header || juce::ByteOrder::bigEndianInt (data + *header + 4) != 6
        || juce::ByteOrder::bigEndianShort (data + *header + 10) > 32767)
        return 0;

    juce::MemoryInputStream stream (bytes, false);
    juce::MidiFile theirs;
    const bool theyRead = theirs.readFrom (stream, false);

    check (ours.has_value() == theyRead);

    if (! ours)
        return 0;

    check (ours->timeFormat == theirs.getTimeFormat());
    check (std::isfinite (ours->firstTempo) || std::isinf (ours->firstTempo));

    // Track by track and tick by tick: the same messages, with the note-offs
    // of a tick before its note-ons (the framework's reader moves a note-on
    // only past an end of its own note at that tick, so the order within a
    // tick is compared as a set).
    using Raw = std::vector<juce::uint8>;
    const auto raw = [] (const juce::MidiMessage& m) { return Raw (m.getRawData(), m.getRawData() + m.getRawDataSize()); };
    size_t next = 0;

    for (int t = 0; t < theirs.getNumTracks(); ++t)
    {
        std::vector<const juce::MidiMessage*> expected;

        for (const auto* holder : *theirs.getTrack (t))
            if (isChannelEvent (holder->message) && ! holder->message.isMetaEvent() && ! holder->message.isSysEx())
                expected.push_back (&holder->message);

        double previous = 0.0;

        for (size_t begin = 0; begin < expected.size();)
        {
            const double tick = expected[begin]->getTimeStamp();
            size_t end = begin;
            while (end < expected.size() && expected[end]->getTimeStamp() == tick)
                ++end;

            check (next + (end - begin) <= ours->events.size());
            check (tick >= previous);
            std::vector<Raw> want, got;
            bool noteOnSeen = false;

            for (size_t i = begin; i < end; ++i)
            {
                want.push_back (raw (*expected[i]));

                const auto& e = ours->events[next + (i - begin)];
                check (e.time == tick);
                got.push_back (raw (e.message));
                if (e.message.isNoteOff())
                    check (! noteOnSeen);
                noteOnSeen = noteOnSeen || e.message.isNoteOn();
            }

            std::sort (want.begin(), want.end());
            std::sort (got.begin(), got.end());
            check (want == got);
            next += end - begin;
            previous = tick;
            begin = end;
        }
    }

    check (next == ours->events.size());
    return 0;
}

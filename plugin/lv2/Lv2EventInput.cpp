/*
 * Turns the host's atom sequences into two fixed arrays that run() can walk. read() steps through
 * one port's sequence, bounds-checking each event before it uses it, stores short MIDI messages
 * itself and passes time reports to addPosition(), which sorts them in. Calls add to what is
 * already there, so both ports can fill the same lists.
 */
#include "Lv2EventInput.h"

#include <algorithm>
#include <cstring>

#include "Lv2Uris.h"

void Lv2EventInput::read (const LV2_Atom_Sequence* sequence, const Lv2Urids& urids, std::uint32_t runLength,
                          bool readMidi) noexcept
{
    if (sequence == nullptr || sequence->atom.type != urids.atomSequence
        || sequence->atom.size < sizeof (LV2_Atom_Sequence_Body))
        return;

    const auto* body = reinterpret_cast<const std::uint8_t*> (&sequence->body);
    const std::uint64_t size = sequence->atom.size;
    // Offsets count from the sequence body, whose own header comes before the first event.
    std::uint64_t offset = sizeof (LV2_Atom_Sequence_Body);
    const std::uint32_t last = runLength > 0 ? runLength - 1 : 0;

    while (offset + sizeof (LV2_Atom_Event) <= size)
    {
        const auto* event = reinterpret_cast<const LV2_Atom_Event*> (body + offset);
        const std::uint64_t end = offset + sizeof (LV2_Atom_Event) + event->body.size;

        if (end > size)
            break;

        // Frame times; a negative or late one is clamped into the run.
        const auto frames = event->time.frames;
        const auto at = (std::uint32_t) std::clamp<std::int64_t> (frames, 0, (std::int64_t) last);

        if (event->body.type == urids.midiEvent)
        {
            if (readMidi && event->body.size >= 1 && event->body.size <= 3 && numMidi < maxMidi)
            {
                auto& m = midiList[(size_t) numMidi++];
                m.offset = at;
                m.size = (std::uint8_t) event->body.size;
                std::memset (m.bytes, 0, sizeof (m.bytes));
                std::memcpy (m.bytes, &event->body + 1, event->body.size);
            }
        }
        else if (const auto report = Lv2TimeReport::read (event->body, urids))
        {
            addPosition (at, *report);
        }

        // Events start on 8-byte boundaries: a 3-byte message at offset 8 ends at 8 + 16 + 3 = 27,
        // so the next starts at 32.
        offset = (end + 7u) & ~(std::uint64_t) 7u;
    }
}

void Lv2EventInput::addPosition (std::uint32_t offset, const Lv2TimeReport& report) noexcept
{
    // Kept in time order; the same report at the same time is one report.
    int insertAt = numPositions;

    while (insertAt > 0 && positionList[(size_t) insertAt - 1].offset > offset)
        --insertAt;

    // Entries at one offset sit next to each other, so the search for a duplicate stops at the
    // first earlier one.
    for (int i = insertAt - 1; i >= 0 && positionList[(size_t) i].offset == offset; --i)
        if (positionList[(size_t) i].report == report)
            return;

    if (numPositions == maxPositions)
        return;

    for (int i = numPositions; i > insertAt; --i)
        positionList[(size_t) i] = positionList[(size_t) i - 1];

    positionList[(size_t) insertAt] = { offset, report };
    ++numPositions;
}

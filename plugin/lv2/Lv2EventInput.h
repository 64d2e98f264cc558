#pragma once

#include <array>
#include <cstdint>

#include <lv2/atom/atom.h>

#include "Lv2TimeReport.h"

struct Lv2Urids;

// The events of one run, gathered from the two atom inputs: the positions
// from both (in time order; one that arrives on both ports at the same time
// counts once) and the short MIDI messages of the event port. A sequence is
// read only as far as its events fit in it; events past the run's end are
// placed at its last sample, and more events than there is room for are
// dropped. No allocation.
class Lv2EventInput
{
public:
    struct Position
    {
        std::uint32_t offset;
        Lv2TimeReport report;
    };

    struct Midi
    {
        std::uint32_t offset;
        std::uint8_t size;
        std::uint8_t bytes[3];
    };

    static constexpr int maxPositions = 64;
    static constexpr int maxMidi = 1024;

    void clear() noexcept { numPositions = numMidi = 0; }

    // Reads one port's sequence (null: unconnected). readMidi: the port
    // carries MIDI too.
    void read (const LV2_Atom_Sequence* sequence, const Lv2Urids& urids, std::uint32_t runLength, bool readMidi) noexcept;

    int positions() const noexcept { return numPositions; }
    const Position& position (int i) const noexcept { return positionList[(size_t) i]; }
    int midiEvents() const noexcept { return numMidi; }
    const Midi& midi (int i) const noexcept { return midiList[(size_t) i]; }

private:
    void addPosition (std::uint32_t offset, const Lv2TimeReport& report) noexcept;

    std::array<Position, maxPositions> positionList {};
    std::array<Midi, maxMidi> midiList {};
    int numPositions = 0, numMidi = 0;
};

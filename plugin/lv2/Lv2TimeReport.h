#pragma once

#include <cstdint>
#include <optional>

#include <lv2/atom/atom.h>

struct Lv2Urids;

// What one time:Position object says, each key on its own: a key that is
// missing, not a number, or not finite is absent. Ranges are the play
// head's business (Lv2PlayHead), not the reader's.
struct Lv2TimeReport
{
    std::optional<double> frame, speed, beat, bar, barBeat, beatUnit, beatsPerBar, beatsPerMinute;

    bool operator== (const Lv2TimeReport& other) const noexcept;
    bool operator!= (const Lv2TimeReport& other) const noexcept { return ! (*this == other); }

    // Reads an event's atom (an atom:Object or atom:Blank of otype
    // time:Position whose body is bodySize bytes). Nothing when it is not a
    // position or its properties do not fit in the body. Never allocates.
    static std::optional<Lv2TimeReport> read (const LV2_Atom& atom, const Lv2Urids& urids) noexcept;
};

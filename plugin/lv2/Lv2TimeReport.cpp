/*
 * Turns a time:Position atom into a Lv2TimeReport. read checks the atom's type and otype, then
 * walks the properties in its body; numberIn turns each value into a double, which lands in the
 * field its key names. Other keys are passed over.
 */
#include "Lv2TimeReport.h"

#include <cmath>
#include <cstring>

#include "Lv2Uris.h"

namespace
{
// The body starts right behind the atom header. It is copied out because it may not be aligned for
// T. The caller must have checked that atom.size covers T.
template <typename T>
T readBody (const LV2_Atom& atom) noexcept
{
    T value;
    std::memcpy (&value, &atom + 1, sizeof (T));
    return value;
}

std::optional<double> numberIn (const LV2_Atom& atom, const Lv2Urids& u) noexcept
{
    double value = 0.0;

    if (atom.type == u.atomFloat && atom.size >= sizeof (float))
        value = (double) readBody<float> (atom);
    else if (atom.type == u.atomDouble && atom.size >= sizeof (double))
        value = readBody<double> (atom);
    else if (atom.type == u.atomInt && atom.size >= sizeof (std::int32_t))
        value = (double) readBody<std::int32_t> (atom);
    else if (atom.type == u.atomLong && atom.size >= sizeof (std::int64_t))
        value = (double) readBody<std::int64_t> (atom);
    else
        return {};

    if (! std::isfinite (value))
        return {};

    return value;
}
} // namespace

// Two absent keys compare equal; an absent key differs from a present one, even from 0.
bool Lv2TimeReport::operator== (const Lv2TimeReport& o) const noexcept
{
    return frame == o.frame && speed == o.speed && beat == o.beat && bar == o.bar && barBeat == o.barBeat
        && beatUnit == o.beatUnit && beatsPerBar == o.beatsPerBar && beatsPerMinute == o.beatsPerMinute;
}

std::optional<Lv2TimeReport> Lv2TimeReport::read (const LV2_Atom& atom, const Lv2Urids& u) noexcept
{
    if ((atom.type != u.atomObject && atom.type != u.atomBlank) || atom.size < sizeof (LV2_Atom_Object_Body))
        return {};

    const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&atom);

    if (object->body.otype != u.timePosition)
        return {};

    Lv2TimeReport report;
    const auto* bytes = reinterpret_cast<const std::uint8_t*> (&object->body);
    const std::uint64_t size = atom.size;
    // Offsets count from the start of the body, as atom.size does. They are 64 bits wide so that a
    // huge 32-bit property size cannot wrap the sum below.
    std::uint64_t offset = sizeof (LV2_Atom_Object_Body);

    while (offset + sizeof (LV2_Atom_Property_Body) <= size)
    {
        const auto* property = reinterpret_cast<const LV2_Atom_Property_Body*> (bytes + offset);
        const std::uint64_t valueEnd = offset + sizeof (LV2_Atom_Property_Body) + property->value.size;

        if (valueEnd > size)
            break; // a property that runs past the object: the rest is not read

        const auto value = numberIn (property->value, u);
        const auto key = property->key;

        if (key == u.timeFrame) report.frame = value;
        else if (key == u.timeSpeed) report.speed = value;
        else if (key == u.timeBeat) report.beat = value;
        else if (key == u.timeBar) report.bar = value;
        else if (key == u.timeBarBeat) report.barBeat = value;
        else if (key == u.timeBeatUnit) report.beatUnit = value;
        else if (key == u.timeBeatsPerBar) report.beatsPerBar = value;
        else if (key == u.timeBeatsPerMinute) report.beatsPerMinute = value;

        // Properties are padded to 8 bytes: a float takes 16 + 4 = 20 and the next one starts 24
        // further on.
        offset += (sizeof (LV2_Atom_Property_Body) + (std::uint64_t) property->value.size + 7u) & ~(std::uint64_t) 7u;
    }

    return report;
}

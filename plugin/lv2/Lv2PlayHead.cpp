#include "Lv2PlayHead.h"

#include <cmath>

#include "SyncClock.h"

namespace
{
// A count the host can mean: finite (the reader checked) and within what a
// timeline of a few centuries at a high rate reaches.
constexpr double largestCount = 9.0e15;

bool isCount (const std::optional<double>& v) noexcept
{
    return v.has_value() && *v >= 0.0 && *v <= largestCount;
}

// The ticks of the grids hosts count in (the steered clock's) that lie within
// `within` quarter notes of ppq: a bit per grid of SyncClock::gridTicks, and
// the tick of the coarsest of them. Only grids whose step is a hundred times
// that wide are tried, so that a position not counted in ticks seldom lies
// that close to one of their ticks.
struct HostTicks
{
    unsigned grids = 0;
    double tick = 0.0;
};

HostTicks hostTicksNear (double ppq, double within) noexcept
{
    HostTicks found;

    for (int i = 0; i < SyncClock::numGrids; ++i)
    {
        const int ticks = SyncClock::gridTicks[i];

        if (1.0 / ticks < 100.0 * within)
            break;

        const double tick = std::nearbyint (ppq * ticks) / ticks;

        if (std::abs (tick - ppq) <= within)
        {
            if (found.grids == 0)
                found.tick = tick;

            found.grids |= 1u << i;
        }
    }

    return found;
}
} // namespace

void Lv2PlayHead::reset (double rate) noexcept
{
    *this = Lv2PlayHead();
    sampleRate = rate > 0.0 && std::isfinite (rate) ? rate : 48000.0;
}

void Lv2PlayHead::report (const Lv2TimeReport& r) noexcept
{
    // Where the running timeline is, to tell a report that only confirms it.
    const bool wasRunning = known && hasPpq && hasFrame && speed != 0.0;
    const double runningFrame = frame, runningPpq = ppq, runningBpm = bpm, runningSpeed = speed;

    known = true;

    if (r.speed.has_value() && std::abs (*r.speed) <= 1000.0)
        speed = *r.speed;

    if (r.beatsPerMinute.has_value() && *r.beatsPerMinute > 0.0 && *r.beatsPerMinute <= maxBpm)
        bpm = *r.beatsPerMinute;

    if (isCount (r.frame))
    {
        hasFrame = true;
        frame = std::floor (*r.frame);
    }

    const bool unitOk = r.beatUnit.has_value() && *r.beatUnit >= 1.0 && *r.beatUnit <= 256.0;
    const double quartersPerBeat = unitOk ? 4.0 / *r.beatUnit : 1.0;
    const bool meterOk = r.beatsPerBar.has_value() && *r.beatsPerBar > 0.0 && *r.beatsPerBar <= 1000.0;

    if (meterOk)
    {
        numerator = juce::jmax (1, (int) std::lround (*r.beatsPerBar));
        denominator = unitOk ? (int) std::lround (*r.beatUnit) : 4;
    }

    if (isCount (r.beat))
    {
        hasPpq = true;
        ppq = *r.beat * quartersPerBeat;
    }
    else if (isCount (r.bar) && meterOk && r.barBeat.has_value() && *r.barBeat >= 0.0 && *r.barBeat <= *r.beatsPerBar)
    {
        hasPpq = true;
        ppq = (std::floor (*r.bar) * *r.beatsPerBar + *r.barBeat) * quartersPerBeat;

        // time:barBeat is a float: late in a bar of four it is good to about
        // half a millionth of a beat, coarser than the double the play head
        // runs on.
        const auto barBeat = (float) *r.barBeat;
        const double precision = (double) (std::nextafter (barBeat, INFINITY) - barBeat) * quartersPerBeat;
        const bool confirmsRunning = wasRunning && isCount (r.frame) && frame == runningFrame && speed == runningSpeed
                                     && bpm == runningBpm && std::abs (ppq - runningPpq) <= precision;

        // A host that counts in ticks sends the float of a tick, computed in
        // floats: Ardour's (beat + ticks x 1/1920 in float arithmetic) lies
        // up to 1.4 float steps from it. The tick is the position, as the host
        // reports it in doubles, and the steered clock finds the host's grid
        // in it. The ticks are the host's when the previous report lay on a
        // tick of the same grid too, or when the report does not just confirm
        // the running position.
        const auto ticks = (double) barBeat == *r.barBeat ? hostTicksNear (ppq, 2.0 * precision) : HostTicks {};

        // Otherwise a report of the sample the timeline has reached, at its
        // speed and tempo, that agrees with it as closely as the float can
        // say is the same position, and the running one is kept (as a host
        // that reports in doubles gives it).
        if (ticks.grids != 0 && ((ticks.grids & tickGrids) != 0 || ! confirmsRunning))
            ppq = ticks.tick;
        else if (confirmsRunning)
            ppq = runningPpq;

        tickGrids = ticks.grids;
    }
    else if (isCount (r.frame))
    {
        hasPpq = true;
        ppq = frame * bpm / (60.0 * sampleRate);
    }
}

void Lv2PlayHead::advance (std::uint32_t samples) noexcept
{
    if (! known || speed == 0.0)
        return;

    const double moved = (double) samples * speed;
    frame = juce::jmax (0.0, frame + moved);
    ppq += moved * bpm / (60.0 * sampleRate);
}

juce::Optional<juce::AudioPlayHead::PositionInfo> Lv2PlayHead::getPosition() const
{
    if (! known)
        return {};

    PositionInfo info;
    info.setIsPlaying (speed != 0.0);
    info.setBpm (bpm);
    info.setTimeSignature (TimeSignature { numerator, denominator });

    if (hasPpq)
        info.setPpqPosition (ppq);

    if (hasFrame)
    {
        info.setTimeInSamples ((juce::int64) frame);
        info.setTimeInSeconds (frame / sampleRate);
    }

    return info;
}

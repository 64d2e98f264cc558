// The engine synced to hosts of several kinds, driven block by block as the
// processor drives it (segments split at note-ons, each segment's position
// the block's plus its offset at the block's tempo): positions rounded to
// ticks, stepped tempo automation, tempo ramps reported per block, the
// positions a DAW built on a superclock tempo map reports, blocks without a
// position, and one-sample segments right after a tempo change.
//
// Each render is compared with the same host reporting exact positions: the
// timing error is the clock's position against the host's exact timeline,
// in samples; the gain error is the Volume lane's output against the exact
// render's.

#include <gtest/gtest.h>

#include "EnvelopeEngine.h"
#include "NewVolumeLane.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <random>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;

double beatsPerSample (double bpm)
{
    return bpm / (60.0 * sampleRate);
}

// One host block: where it starts, its length, the host's exact position at
// its first sample and at the first sample after it, the tempo it reports,
// the position it reports (rounded, or left out) and the note-ons in it.
struct HostBlock
{
    std::int64_t start = 0;
    int length = 0;
    double exactPpq = 0.0;
    double exactEnd = 0.0;
    double bpm = 120.0;
    double reportedPpq = 0.0;
    bool hasPpq = true;
    std::vector<int> notes;
};

using Blocks = std::vector<HostBlock>;

// How a host rounds the position it reports.
using Rounding = std::function<double (const HostBlock&)>;

Rounding exactPositions()
{
    return [] (const HostBlock& b) { return b.exactPpq; };
}

Rounding roundedTo (int ticks)
{
    return [ticks] (const HostBlock& b) { return std::round (b.exactPpq * ticks) / ticks; };
}

// A DAW whose tempo map counts time in superclock ticks (282,240,000 per
// second) and musical time in beats of 1920 ticks. For a constant tempo it
// turns the block's first sample into superclocks, those into "super notes"
// per second at the tempo (a big numerator of 508,032,000 per note), and
// rounds to whole ticks in integer arithmetic: the quarter note it reports
// is ticks / 1920 with ticks rounded to the nearest, each division rounding
// half away from zero. `offset` is the sample position of the host block
// that the render's first block is (a session or range that does not start
// at 0, or the latency the host compensates).
Rounding tempoMapTicks (double bpm, std::int64_t offset)
{
    return [bpm, offset] (const HostBlock& b) {
        using i64 = std::int64_t;
        const auto divRound = [] (i64 x, i64 y) { return (x + (((x ^ y) < 0) ? -y : y) / 2) / y; };
        constexpr i64 superclockPerSecond = 282240000;
        constexpr i64 bigNumerator = 508032000;
        const i64 sc = (b.start + offset) * (superclockPerSecond / (i64) sampleRate);
        const i64 superNotesPerSecond = (i64) std::llround (bpm * (double) bigNumerator / 60.0);
        const i64 wholeSeconds = sc / superclockPerSecond;
        const i64 remainder = sc - wholeSeconds * superclockPerSecond;
        const i64 superNotes = superNotesPerSecond * wholeSeconds
                             + divRound (superNotesPerSecond * remainder, superclockPerSecond);
        const i64 superBeats = divRound (superNotes, (i64) 4) * 4;
        const i64 beats = superBeats / bigNumerator;
        const i64 ticks = divRound (1920 * (superBeats - beats * bigNumerator), bigNumerator);
        return (double) beats + (double) ticks / 1920.0;
    };
}

// Blocks of `blockSize` over `seconds`, the tempo the host reports for a
// block being tempoAt(the block's first sample). With `meanTempo` false the
// host moves its position at each block's own tempo (a host that holds the
// tempo per block); with it true, at the mean of the block's tempo and the
// next block's (a host that ramps the tempo across the block).
Blocks hostBlocks (const std::function<double (double)>& tempoAt, int blockSize, double seconds,
                   double startPpq = 0.0, bool meanTempo = false)
{
    Blocks blocks;
    const auto total = (std::int64_t) (seconds * sampleRate);
    double ppq = startPpq;

    for (std::int64_t s = 0; s < total; s += blockSize)
    {
        HostBlock b;
        b.start = s;
        b.length = (int) std::min<std::int64_t> (blockSize, total - s);
        b.bpm = tempoAt ((double) s);
        b.exactPpq = ppq;
        const double next = meanTempo ? tempoAt ((double) (s + b.length)) : b.bpm;
        ppq += b.length * 0.5 * (beatsPerSample (b.bpm) + beatsPerSample (next));
        b.exactEnd = ppq;
        blocks.push_back (b);
    }

    return blocks;
}

std::function<double (double)> steadyTempo (double bpm)
{
    return [bpm] (double) { return bpm; };
}

// Tempo automation in steps of 0.5 bpm every 96 ms, from 120 bpm.
std::function<double (double)> steppedTempo()
{
    return [] (double s) { return 120.0 + 0.5 * std::floor (s / (0.096 * sampleRate)); };
}

// 120 to 180 bpm over 8 s, then 180 bpm.
std::function<double (double)> tempoRamp()
{
    return [] (double s) { return 120.0 + 60.0 * std::min (1.0, s / (8.0 * sampleRate)); };
}

Blocks withRounding (Blocks blocks, const Rounding& rounding)
{
    for (auto& b : blocks)
        b.reportedPpq = rounding (b);
    return blocks;
}

struct Render
{
    std::vector<float> gain;
    std::vector<double> timingError; // per segment, samples: clock against the exact timeline
    std::vector<std::int64_t> segmentStart;
    double lowestRate = 1.0;         // segment rate over the tempo's, while synced
};

// The Volume lane of a new instance (preset 0, Length 1/4 or as given,
// Smooth 3 ms) on a steady 1.0, the engine driven as the processor drives it.
Render render (const Blocks& blocks, double cycleBeats = 1.0)
{
    EnvelopeEngine engine;
    const auto p = prepareNewVolumeLane (engine, sampleRate, cycleBeats);

    Render r;
    const auto total = blocks.empty() ? 0 : blocks.back().start + blocks.back().length;
    r.gain.assign ((size_t) total, 1.0f);

    for (const auto& block : blocks)
    {
        TransportInfo transport;
        transport.isPlaying = true;
        transport.hasPpq = block.hasPpq;
        transport.ppqPosition = block.hasPpq ? block.reportedPpq : 0.0;
        transport.bpm = block.bpm;
        const double b = beatsPerSample (block.bpm);

        const auto segment = [&] (int from, int to) {
            TransportInfo t = transport;
            t.ppqPosition = transport.ppqPosition + from * b;
            float* channels[] = { r.gain.data() + block.start + from };
            engine.render (channels, 1, to - from, t, p);

            if (engine.clock.isLocked())
            {
                const double exact = block.exactPpq + (block.exactEnd - block.exactPpq) * from / block.length;
                r.timingError.push_back ((engine.clock.segmentStart - exact) / b);
                r.segmentStart.push_back (block.start + from);
                r.lowestRate = std::min (r.lowestRate, engine.clock.segmentRate / b);
            }
        };

        int from = 0;

        for (int note : block.notes)
        {
            if (note > from)
            {
                segment (from, note);
                from = note;
            }
            engine.retriggerPending = true;
        }

        if (block.length > from)
            segment (from, block.length);
    }

    return r;
}

double largestGainError (const Render& a, const Render& b, double fromSecond)
{
    float largest = 0.0f;
    for (size_t i = (size_t) (fromSecond * sampleRate); i < a.gain.size(); ++i)
        largest = std::max (largest, std::abs (a.gain[i] - b.gain[i]));
    return largest;
}

double largestTimingError (const Render& r, double fromSecond)
{
    double largest = 0.0;
    for (size_t i = 0; i < r.timingError.size(); ++i)
        if ((double) r.segmentStart[i] >= fromSecond * sampleRate)
            largest = std::max (largest, std::abs (r.timingError[i]));
    return largest;
}

// The rounded positions alone: how far the reported positions lie from the
// exact ones, in samples.
double largestReportedError (const Blocks& blocks, double fromSecond)
{
    double largest = 0.0;
    for (const auto& b : blocks)
        if (b.hasPpq && (double) b.start >= fromSecond * sampleRate)
            largest = std::max (largest, std::abs (b.reportedPpq - b.exactPpq) / beatsPerSample (b.bpm));
    return largest;
}

struct HostCase
{
    const char* name;
    Blocks exact;     // the host with exact positions
    Blocks reported;  // the same host as it reports
    double settle;    // seconds before the comparison starts
};

std::vector<HostCase> agreeingHosts()
{
    std::vector<HostCase> cases;
    const auto add = [&] (const char* name, const Blocks& blocks, const Rounding& rounding, double settle) {
        cases.push_back ({ name, withRounding (blocks, exactPositions()), withRounding (blocks, rounding), settle });
    };

    for (int blockSize : { 1024, 441 })
    {
        add ("120 bpm, 1/960", hostBlocks (steadyTempo (120.0), blockSize, 12.0), roundedTo (960), 0.5);
        add ("93.75 bpm, 1/1920", hostBlocks (steadyTempo (93.75), blockSize, 12.0), roundedTo (1920), 0.7);
        add ("174 bpm, 1/480", hostBlocks (steadyTempo (174.0), blockSize, 12.0), roundedTo (480), 0.4);
        add ("off the grid, 1/1920", hostBlocks (steadyTempo (120.0), blockSize, 12.0, 0.0004), roundedTo (1920), 2.0);
        add ("off the grid, 1/960", hostBlocks (steadyTempo (120.0), blockSize, 12.0, 7.0123), roundedTo (960), 2.0);
        add ("stepped tempo, 1/960", hostBlocks (steppedTempo(), blockSize, 12.0), roundedTo (960), 0.5);
        add ("stepped tempo off the grid, 1/960", hostBlocks (steppedTempo(), blockSize, 12.0, 3.00031), roundedTo (960), 2.0);
        add ("stepped tempo off the grid, 1/1920", hostBlocks (steppedTempo(), blockSize, 12.0, 1.30021), roundedTo (1920), 2.0);
        add ("ramp at block tempo, 1/960", hostBlocks (tempoRamp(), blockSize, 12.0), roundedTo (960), 0.5);
        add ("ramp at block tempo off the grid, 1/960", hostBlocks (tempoRamp(), blockSize, 12.0, 0.7777), roundedTo (960), 2.0);
        add ("ramp at block tempo off the grid, 1/1920", hostBlocks (tempoRamp(), blockSize, 12.0, 5.55555), roundedTo (1920), 2.0);
        add ("120 bpm, 1/48", hostBlocks (steadyTempo (120.0), blockSize, 12.0), roundedTo (48), 0.5);
        add ("93.75 bpm, 1/24", hostBlocks (steadyTempo (93.75), blockSize, 12.0), roundedTo (24), 0.7);
        add ("174 bpm from beat 9, 1/24", hostBlocks (steadyTempo (174.0), blockSize, 12.0, 9.0), roundedTo (24), 0.4);
        add ("stepped tempo, 1/48", hostBlocks (steppedTempo(), blockSize, 12.0), roundedTo (48), 0.5);
        add ("stepped tempo, 1/24", hostBlocks (steppedTempo(), blockSize, 12.0), roundedTo (24), 0.5);
        add ("ramp at block tempo, 1/48", hostBlocks (tempoRamp(), blockSize, 12.0), roundedTo (48), 0.5);
        add ("ramp at block tempo from beat 3, 1/24", hostBlocks (tempoRamp(), blockSize, 12.0, 3.0), roundedTo (24), 0.5);
    }

    return cases;
}
} // namespace

// Hosts whose positions move at the tempo they report, rounded to ticks:
// after a short while the output matches the exact render within 1e-4 of a
// 0.25 tone (4e-4 of the gain), and the clock never falls further behind or
// ahead than the host's own rounding.
TEST (ClockHosts, AgreeingHostsGiveTheExactRender)
{
    for (const auto& c : agreeingHosts())
    {
        SCOPED_TRACE (c.name);
        const auto exact = render (c.exact);
        const auto reported = render (c.reported);
        EXPECT_LE (largestGainError (reported, exact, c.settle), 4e-4);
        EXPECT_LE (largestTimingError (reported, 0.0), largestReportedError (c.reported, 0.0) + 0.5);
        EXPECT_GT (reported.lowestRate, 0.0);
    }
}

// Every tick grid the clock knows, from 1/24 to 1/15360 of a quarter note,
// at a steady tempo from a position on the grid (the song's start, or a
// beat), the way an offline render with a PPQ resolution rounds: from two
// seconds on the gain is within 1e-4 of the exact render's.
TEST (ClockHosts, EveryKnownGridConvergesOnTheExactRender)
{
    for (int ticks : { 24, 48, 96, 192, 240, 384, 480, 960, 1920, 3840, 7680, 15360 })
        for (double bpm : { 120.0, 93.75, 174.0 })
            for (int blockSize : { 512, 1024, 441 })
                for (double start : { 0.0, 9.0 })
                {
                    SCOPED_TRACE (testing::Message() << "1/" << ticks << ", " << bpm << " bpm, blocks of " << blockSize
                                                     << ", from beat " << start);
                    const auto blocks = hostBlocks (steadyTempo (bpm), blockSize, 4.0, start);
                    const auto exact = render (withRounding (blocks, exactPositions()));
                    const auto reported = render (withRounding (blocks, roundedTo (ticks)));
                    EXPECT_LE (largestGainError (reported, exact, 2.0), 1e-4);
                }
}

namespace
{
// The first block cut into pieces, as a host does that rolls in its latency
// compensation in sub-cycles before the blocks of its period.
Blocks withPiecesFirst (Blocks blocks, std::initializer_list<int> pieces)
{
    const HostBlock first = blocks.front();
    Blocks out;
    int at = 0;

    for (int piece : pieces)
        if (at + piece < first.length)
        {
            HostBlock b = first;
            b.start = first.start + at;
            b.length = piece;
            b.exactPpq = first.exactPpq + (first.exactEnd - first.exactPpq) * at / first.length;
            b.exactEnd = first.exactPpq + (first.exactEnd - first.exactPpq) * (at + piece) / first.length;
            out.push_back (b);
            at += piece;
        }

    HostBlock rest = first;
    rest.start = first.start + at;
    rest.length = first.length - at;
    rest.exactPpq = first.exactPpq + (first.exactEnd - first.exactPpq) * at / first.length;
    out.push_back (rest);
    out.insert (out.end(), blocks.begin() + 1, blocks.end());
    return out;
}
} // namespace

// A DAW with a superclock tempo map (the positions it hands a VST3 plug-in,
// see tempoMapTicks), exporting at 120 bpm in blocks of 1024 and 512 from
// several starting points on its timeline, with and without a first block in
// pieces: from the second second on the output matches the exact render
// within 1e-4 of a 0.25 tone, at Length 1/4 and 1/8.
TEST (ClockHosts, ATempoMapHostConvergesOnItsExactTimeline)
{
    for (std::int64_t offset : { 0, 12345, 1024 * 47 - 896, 48000 * 3 + 7 })
        for (int blockSize : { 1024, 512 })
            for (double cycle : { 1.0, 0.5 })
                for (bool pieces : { false, true })
                {
                    SCOPED_TRACE (testing::Message() << "from sample " << offset << ", blocks of " << blockSize
                                                     << ", Length " << cycle << (pieces ? ", first block in pieces" : ""));
                    auto blocks = hostBlocks (steadyTempo (120.0), blockSize, 8.0, offset * beatsPerSample (120.0));
                    if (pieces)
                        blocks = withPiecesFirst (blocks, { 333, 97, 64 });
                    const auto exact = render (withRounding (blocks, exactPositions()), cycle);
                    const auto reported = render (withRounding (blocks, tempoMapTicks (120.0, offset)), cycle);
                    EXPECT_LE (largestGainError (reported, exact, 2.0), 4e-4);
                    EXPECT_GT (reported.lowestRate, 0.0);
                }
}

namespace
{
// What a host's rounding allows at best, at a steady tempo: at each block,
// the middle of the start positions that every position reported so far
// allows (each within half a tick of the timeline), taken at once. Returned
// as the exact render's gain moved by that guess's error, block by block.
std::vector<float> bestAllowedGain (const Render& exact, const Blocks& reported, double tick)
{
    std::vector<float> gain (exact.gain.size(), 1.0f);
    double lowest = -1e9, highest = 1e9;

    for (const auto& block : reported)
    {
        const double b = beatsPerSample (block.bpm);
        const double start = block.reportedPpq - (double) block.start * b;
        lowest = std::max (lowest, start - 0.5 * tick);
        highest = std::min (highest, start + 0.5 * tick);
        const double ahead = (0.5 * (lowest + highest) - reported.front().exactPpq) / b;

        for (int i = 0; i < block.length; ++i)
        {
            const auto at = (size_t) block.start + (size_t) i;
            const double t = std::clamp ((double) at + ahead, 0.0, (double) exact.gain.size() - 1.001);
            const auto j = (size_t) t;
            gain[at] = exact.gain[j] + (float) (t - (double) j) * (exact.gain[j + 1] - exact.gain[j]);
        }
    }

    return gain;
}

double meanDifference (const std::vector<float>& a, const std::vector<float>& b, double seconds)
{
    const auto n = (size_t) (seconds * sampleRate);
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i)
        sum += std::abs ((double) a[i] - (double) b[i]);
    return sum / (double) n;
}
} // namespace

// An export by the tempo-map DAW from a point off the beat grid: its first
// position is a tick it rounded to, up to half a tick (6 samples) off, and
// only the positions that follow show where in the tick the export started.
// Over the first second the output is, per sample, within 1e-4 of the best
// the host's rounding allows (the exact render moved by the error of the
// best guess the positions so far allow), and within 1e-4 of the exact
// render wherever that best is closer than 2e-5; from then on every sample
// is within 1e-4 of the exact render.
TEST (ClockHosts, AnExportOffTheBeatGridLearnsItsStartWithinTheFirstSecond)
{
    for (std::int64_t offset : { 12345, 1024 * 47 - 896, 48000 * 3 + 7, 777, 31337, 100003, 48000 * 5 + 12333 })
        for (int blockSize : { 1024, 512, 256 })
            for (double cycle : { 1.0, 0.5 })
                for (bool pieces : { false, true })
                {
                    SCOPED_TRACE (testing::Message() << "from sample " << offset << ", blocks of " << blockSize
                                                     << ", Length " << cycle << (pieces ? ", first block in pieces" : ""));
                    auto blocks = hostBlocks (steadyTempo (120.0), blockSize, 2.5, offset * beatsPerSample (120.0));
                    if (pieces)
                        blocks = withPiecesFirst (blocks, { 333, 97, 64 });
                    const auto reportedBlocks = withRounding (blocks, tempoMapTicks (120.0, offset));
                    const auto exact = render (withRounding (blocks, exactPositions()), cycle);
                    const auto reported = render (reportedBlocks, cycle);
                    const double allowed = meanDifference (bestAllowedGain (exact, reportedBlocks, 1.0 / 1920.0), exact.gain, 1.0);
                    const double error = meanDifference (reported.gain, exact.gain, 1.0);
                    EXPECT_LE (error, allowed + 1e-4);
                    if (allowed < 2e-5)
                    {
                        EXPECT_LE (error, 1e-4);
                    }
                    EXPECT_LE (largestGainError (reported, exact, 1.0), 1e-4);
                    EXPECT_GT (reported.lowestRate, 0.0);
                }
}

// A host that ramps its tempo across each block (its position moves at the
// mean of the block's tempo and the next's) reports positions that do not
// move at the tempo it reports: until its positions show which it is, the
// clock stays within the host's own rounding; once the tempo is steady again
// it matches the exact render.
TEST (ClockHosts, RampingHostsAreNeverWorseThanTheirRounding)
{
    for (int ticks : { 1920, 960, 480 })
        for (int blockSize : { 1024, 441 })
        {
            SCOPED_TRACE (testing::Message() << "1/" << ticks << ", blocks of " << blockSize);
            const auto blocks = hostBlocks (tempoRamp(), blockSize, 14.0, 0.0, true);
            const auto exact = render (withRounding (blocks, exactPositions()));
            const auto reportedBlocks = withRounding (blocks, roundedTo (ticks));
            const auto reported = render (reportedBlocks);
            EXPECT_LE (largestTimingError (reported, 0.0), largestReportedError (reportedBlocks, 0.0));
            EXPECT_LE (largestGainError (reported, exact, 11.0), 4e-4);
            EXPECT_GT (reported.lowestRate, 0.0);
        }
}

// Note-ons that split off one-sample segments right after a tempo change,
// and a long random run of tempo changes (small steps and large ones),
// block sizes and note-ons: the clock never stands still or runs backwards,
// and never strays beyond the host's rounding.
TEST (ClockHosts, ShortSegmentsAfterTempoChangesKeepTheClockRunningForwards)
{
    {
        auto blocks = hostBlocks (steppedTempo(), 512, 10.0);
        for (size_t k = 1; k < blocks.size(); ++k)
            if (blocks[k].bpm != blocks[k - 1].bpm)
                blocks[k].notes = { 1, 2 };
        const auto reportedBlocks = withRounding (blocks, roundedTo (960));
        const auto reported = render (reportedBlocks);
        EXPECT_GT (reported.lowestRate, 0.0);
        EXPECT_LE (largestTimingError (reported, 0.0), largestReportedError (reportedBlocks, 0.0) + 0.5);
    }

    std::mt19937 random (25);
    std::uniform_int_distribution<int> blockLength (1, 2048), notePosition (0, 4), chance (0, 99);
    std::uniform_real_distribution<double> smallStep (-0.6, 0.6);

    for (int run = 0; run < 20; ++run)
    {
        SCOPED_TRACE (run);
        Blocks blocks;
        double ppq = 0.0, bpm = 120.0;
        std::int64_t start = 0;

        for (int k = 0; k < 3000; ++k)
        {
            HostBlock b;
            b.start = start;
            b.length = chance (random) < 50 ? 512 : blockLength (random);
            const int roll = chance (random);
            if (roll < 30)
                bpm = std::clamp (bpm + smallStep (random), 40.0, 300.0);
            else if (roll < 32)
                bpm = std::clamp (bpm * (roll == 30 ? 1.25 : 0.8), 40.0, 300.0);
            b.bpm = bpm;
            if (roll < 32 || chance (random) < 5)
                b.notes = { notePosition (random) };
            b.exactPpq = ppq;
            ppq += b.length * beatsPerSample (bpm);
            b.exactEnd = ppq;
            start += b.length;
            blocks.push_back (b);
        }

        const auto reportedBlocks = withRounding (blocks, roundedTo (960));
        const auto reported = render (reportedBlocks);
        EXPECT_GT (reported.lowestRate, 0.0);
        EXPECT_LE (largestTimingError (reported, 0.0), largestReportedError (reportedBlocks, 0.0) + 0.5);
    }
}

// A host that leaves the position out of some blocks while it plays: those
// blocks run on the clock, and a position that returns where the clock
// expects it continues without a restart. With exact positions the output
// is that of the host reporting every block's position; with rounded ones it
// is as close to the exact render as with every position present.
TEST (ClockHosts, BlocksWithoutAPositionRunOnTheClock)
{
    struct Gap { const char* name; int every; int offset; };
    const Gap gaps[] = { { "every third block", 3, 2 }, { "one block in a hundred", 100, 37 } };

    for (const auto& gap : gaps)
        for (int blockSize : { 1024, 441 })
            for (int ticks : { 0, 960 })
            {
                SCOPED_TRACE (testing::Message() << gap.name << ", blocks of " << blockSize << ", 1/" << ticks);
                const auto blocks = hostBlocks (steppedTempo(), blockSize, 8.0, 0.25137);
                auto all = withRounding (blocks, ticks > 0 ? roundedTo (ticks) : exactPositions());
                auto gappy = all;
                for (size_t k = 0; k < gappy.size(); ++k)
                    if ((int) (k % (size_t) gap.every) == gap.offset)
                        gappy[k].hasPpq = false;

                const auto withAll = render (all);
                const auto withGaps = render (gappy);

                if (ticks == 0)
                {
                    EXPECT_LE (largestGainError (withGaps, withAll, 0.0), 1e-6);
                }
                else
                {
                    EXPECT_LE (largestGainError (withGaps, withAll, 2.0), 4e-4);
                    EXPECT_LE (largestTimingError (withGaps, 0.0), largestReportedError (all, 0.0) + 0.5);
                }
            }
}

// A position that returns further from the clock than the jump tolerance is
// a jump (a locate while the position was missing): the cycle restarts there
// with its glide, as it does when every position is present.
TEST (ClockHosts, AJumpAfterMissingPositionsStillRestarts)
{
    const auto steady = withRounding (hostBlocks (steadyTempo (120.0), 512, 4.0), exactPositions());
    auto located = steady;
    for (size_t k = 104; k < located.size(); ++k)
        located[k].reportedPpq += 0.3; // located 0.3 quarter notes on

    auto gappy = located;
    for (size_t k = 100; k < 104; ++k)
        gappy[k].hasPpq = false;

    const auto unmoved = render (steady);
    const auto withoutGap = render (located);
    const auto withGap = render (gappy);
    const auto at = (size_t) located[104].start;

    // The cycle moved, with a glide from where it was (no drop at the jump),
    // and after the glide the output is that of the host that reported
    // every position.
    EXPECT_GT (std::abs (withGap.gain[at + 2000] - unmoved.gain[at + 2000]), 0.01f);
    EXPECT_NEAR (withGap.gain[at], withGap.gain[at - 1], 0.01f);
    float largest = 0.0f;
    for (size_t i = at + 400; i < withGap.gain.size(); ++i)
        largest = std::max (largest, std::abs (withGap.gain[i] - withoutGap.gain[i]));
    EXPECT_LE (largest, 1e-6f);
}

// The synced clock against hosts that report exact positions, positions
// rounded to a tick grid, tempo ramps, jumps and drift. Errors are measured in
// samples against the host's exact timeline.

#include <gtest/gtest.h>

#include "SyncClock.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;

// A host's timeline: the exact position and the tempo it reports at a sample.
struct Timeline
{
    std::function<double (double)> ppqAt;
    std::function<double (double)> bpmAt;
};

Timeline steady (double bpm, double startPpq = 0.0, double rateFactor = 1.0)
{
    return { [=] (double s) { return startPpq + s * rateFactor * bpm / (60.0 * sampleRate); },
             [=] (double) { return bpm; } };
}

// 120 to 140 bpm over 8 bars, linear in quarter notes, then 140 bpm.
Timeline tempoRamp()
{
    constexpr double slope = 20.0 / 32.0; // bpm per quarter note
    const double rampEnd = 60.0 / slope * std::log (1.0 + slope * 32.0 / 120.0) * sampleRate;
    const auto ppq = [=] (double s) {
        return s < rampEnd ? 120.0 / slope * std::expm1 (slope * s / (60.0 * sampleRate))
                           : 32.0 + (s - rampEnd) * 140.0 / (60.0 * sampleRate);
    };
    return { ppq, [=] (double s) { return s < rampEnd ? 120.0 + slope * ppq (s) : 140.0; } };
}

double rounded (double ppq, int ticks)
{
    return ticks > 0 ? std::round (ppq * ticks) / ticks : ppq;
}

struct ClockRun
{
    double largestError = 0.0;      // samples, clock against the exact timeline, after `settle`
    double largestHostError = 0.0;  // samples, reported against exact: what the host alone would give
    double largestStep = 0.0;       // quarter notes: clock start against where the previous segment ended
    int locks = 0;
    bool alwaysFollowed = true;
    bool rateAlwaysTempo = true;
};

ClockRun runClock (const Timeline& host, int ticks, int blockSize, double seconds, double settleSamples)
{
    SyncClock clock;
    clock.prepare (sampleRate);
    ClockRun run;
    const auto total = (long) (seconds * sampleRate);

    for (long s = 0; s < total; s += blockSize)
    {
        const double exact = host.ppqAt ((double) s);
        const double b = host.bpmAt ((double) s) / (60.0 * sampleRate);
        const double previous = clock.expected;

        if (clock.follow (rounded (exact, ticks), b, blockSize))
            ++run.locks;
        else
            run.largestStep = std::max (run.largestStep, std::abs (clock.segmentStart - previous));

        run.alwaysFollowed = run.alwaysFollowed && clock.followsHost() && clock.segmentStart == rounded (exact, ticks);
        run.rateAlwaysTempo = run.rateAlwaysTempo && clock.segmentRate == b;

        if ((double) s >= settleSamples)
            for (int i = 0; i < blockSize; i += blockSize / 4)
            {
                const double truth = host.ppqAt ((double) (s + i));
                run.largestError = std::max (run.largestError,
                                             std::abs (clock.segmentStart + i * clock.segmentRate - truth) / b);
            }

        run.largestHostError = std::max (run.largestHostError, std::abs (rounded (exact, ticks) - exact) / b);
    }

    return run;
}

struct GridCase
{
    double bpm;
    int ticks;
    int blockSize;
};
} // namespace

// Positions rounded to 1/24 .. 1/1920 of a quarter note at a steady tempo:
// the host alone is off by up to half a tick (4 .. 32 samples at the finer
// grids, 500 .. 1250 at 1/48 and 1/24, more than the step limit), the clock
// stays on the exact timeline after the first quarter note and never steps.
TEST (SyncClockRounding, RoundedPositionsKeepTheExactTimeline)
{
    for (double bpm : { 120.0, 93.75, 174.0 })
        for (int ticks : { 1920, 960, 480, 48, 24 })
            for (int blockSize : { 1024, 441 })
            {
                SCOPED_TRACE (testing::Message() << bpm << " bpm, 1/" << ticks << ", blocks of " << blockSize);
                const double quarter = 60.0 / bpm * sampleRate;
                const auto run = runClock (steady (bpm), ticks, blockSize, 20.0, quarter);
                EXPECT_EQ (run.locks, 1);
                EXPECT_LE (run.largestError, 0.1);
                EXPECT_LE (run.largestStep, 1e-12) << "the clock's position never steps";
            }
}

// Exact positions are taken as they are, at the host's tempo, bit for bit:
// at a steady tempo, through a tempo ramp and with a host whose position runs
// slightly faster than its tempo.
TEST (SyncClockExactHost, TakesExactPositionsAsTheyAre)
{
    struct Case { const char* name; Timeline host; int blockSize; };
    const Case cases[] = {
        { "steady", steady (120.0, 3.25), 512 },
        { "odd tempo", steady (93.75), 441 },
        { "ramp, 1024", tempoRamp(), 1024 },
        { "ramp, 441", tempoRamp(), 441 },
        { "drift", steady (120.0, 0.0, 1.0001), 1024 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto run = runClock (c.host, 0, c.blockSize, 24.0, 0.0);
        EXPECT_EQ (run.locks, 1);
        EXPECT_TRUE (run.alwaysFollowed);
        EXPECT_TRUE (run.rateAlwaysTempo);
    }
}

// 120 to 140 bpm over 8 bars, the tempo reported at each block's start and
// the position rounded: the host's position moves at the mean of a block's
// tempo and the next's, not at the tempo it reports. The clock cannot know
// that before the positions show it, which takes more rounding steps the
// coarser the grid: until then it stays within the host's own rounding
// (half a tick), never steps, and once the tempo is steady again it is
// within half a sample of the ramp.
TEST (SyncClockTempoRamp, RoundedPositionsFollowTheRampSmoothly)
{
    for (int ticks : { 1920, 960, 480 })
        for (int blockSize : { 1024, 441 })
        {
            SCOPED_TRACE (testing::Message() << "1/" << ticks << ", blocks of " << blockSize);
            const auto run = runClock (tempoRamp(), ticks, blockSize, 24.0, 0.0);
            EXPECT_EQ (run.locks, 1);
            EXPECT_LE (run.largestError, run.largestHostError);
            EXPECT_LE (run.largestStep, 1e-12);
            EXPECT_LE (runClock (tempoRamp(), ticks, blockSize, 24.0, 17.0 * sampleRate).largestError, 0.5);
        }
}

// A rounding host whose position runs 1e-4 faster than its tempo: the clock
// is pulled along smoothly and stays within one rounding step.
TEST (SyncClockDrift, ARoundingHostsDriftIsPulledInSmoothly)
{
    for (int ticks : { 1920, 480 })
    {
        SCOPED_TRACE (ticks);
        const auto run = runClock (steady (120.0, 0.0, 1.0001), ticks, 1024, 30.0, 0.0);
        const double step = 24000.0 / ticks; // samples per tick
        EXPECT_EQ (run.locks, 1);
        EXPECT_LE (run.largestError, step);
        EXPECT_LE (run.largestStep, 1e-12);
    }
}

// Loop-backs and locates (more than 0.05 quarter notes away) lock afresh on
// the host's position; a smaller move beyond any rounding is taken at once
// without a lock; unlocking makes the next segment lock.
TEST (SyncClockJumps, JumpsLockAfreshAndSmallMovesAreTakenAtOnce)
{
    struct Case { const char* name; double move; bool jump; };
    const Case cases[] = {
        { "loop-back", -10.0, true },
        { "locate", 8.0, true },
        { "just beyond the tolerance", 0.051, true },
        { "small move forward", 0.03, false },
        { "small move back", -0.03, false },
    };
    const double b = 120.0 / (60.0 * sampleRate);

    for (int ticks : { 0, 1920 })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << c.name << ", 1/" << ticks);
            SyncClock clock;
            clock.prepare (sampleRate);
            int locks = 0;

            for (int block = 0; block < 200; ++block)
            {
                const double exact = 10.0 + block * 512 * b + (block >= 150 ? c.move : 0.0);
                const double host = rounded (exact, ticks);
                locks += clock.follow (host, b, 512) ? 1 : 0;

                if (block == 150)
                {
                    EXPECT_EQ (locks, c.jump ? 2 : 1);
                    EXPECT_EQ (clock.segmentStart, host);
                    EXPECT_EQ (clock.segmentRate, b);
                }
            }

            EXPECT_EQ (locks, c.jump ? 2 : 1);
            clock.unlock();
            EXPECT_FALSE (clock.isLocked());
            EXPECT_TRUE (clock.follow (clock.expected, b, 512));
        }
}

// On the coarse grids a tick (0.0417 and 0.0208 quarter notes at 1/24 and
// 1/48) is more than the step limit, but a position reported further from
// the clock than the jump tolerance still locks afresh on it; a move of less
// than a tick is the host's rounding and the clock is drawn onto the moved
// timeline without a lock.
TEST (SyncClockJumps, OnCoarseGridsAJumpStillLocksAfresh)
{
    struct Case { const char* name; double move; bool jump; };
    const Case cases[] = {
        { "loop-back", -10.0, true },
        { "locate", 8.0, true },
        { "a tenth of a quarter note on", 0.1, true },
        { "a tenth of a quarter note back", -0.1, true },
        { "small move forward", 0.02, false },
        { "small move back", -0.02, false },
    };
    const double b = 120.0 / (60.0 * sampleRate);

    for (int ticks : { 48, 24 })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << c.name << ", 1/" << ticks);
            SyncClock clock;
            clock.prepare (sampleRate);
            int locks = 0;
            double exact = 0.0;

            for (int block = 0; block < 600; ++block)
            {
                exact = 10.0 + block * 512 * b + (block >= 150 ? c.move : 0.0);
                const double host = rounded (exact, ticks);
                locks += clock.follow (host, b, 512) ? 1 : 0;

                if (block == 150 && c.jump)
                {
                    EXPECT_EQ (locks, 2);
                    EXPECT_EQ (clock.segmentStart, host);
                }
            }

            EXPECT_EQ (locks, c.jump ? 2 : 1);
            EXPECT_LE (std::abs (clock.segmentStart - exact), 0.5 / ticks) << "within the host's rounding";
        }
}

// Segments without a host position run on the clock at the tempo: the host's
// next position, where the clock expects it, continues without a lock; one
// beyond the jump tolerance locks afresh. An unlocked clock does not coast.
// (The moves land off the coarse tick grids: two positions a fraction of a
// tick apart on a 1/24 grid are as well those of a host rounding to it.)
TEST (SyncClockJumps, MissingPositionsRunOnTheClock)
{
    const double b = 120.0 / (60.0 * sampleRate);

    for (double move : { 0.0, 0.031, -0.031, 0.2 })
    {
        SCOPED_TRACE (move);
        SyncClock clock;
        clock.prepare (sampleRate);
        EXPECT_TRUE (clock.follow (4.0, b, 512));
        const double before = clock.expected;
        clock.coast (b, 512);
        EXPECT_EQ (clock.segmentStart, before);
        EXPECT_EQ (clock.segmentRate, b);
        clock.coast (b, 256);
        EXPECT_TRUE (clock.isLocked());
        EXPECT_EQ (clock.follow (4.0 + 1280 * b + move, b, 512), std::abs (move) > SyncClock::jumpTolerance);
        EXPECT_EQ (clock.segmentStart, 4.0 + 1280 * b + move);
    }

    SyncClock unlocked;
    unlocked.prepare (sampleRate);
    unlocked.coast (b, 512);
    EXPECT_FALSE (unlocked.isLocked());
}

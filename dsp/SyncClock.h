#pragma once

#include <cmath>

// The engine's running position on the host's timeline, in quarter notes,
// while the host plays: a clock that advances at the host's tempo by itself
// and is steered towards the positions the host reports, instead of taking
// every reported position as it comes.
//
// Why: many hosts report the song position rounded, e.g. to 1/960 or 1/1920
// of a quarter note. Taken afresh at every block such a position makes the
// envelope's timing jump back and forth by up to half a step (6 samples at
// 1/1920, 120 bpm, 48 kHz) from one block to the next. The tempo the host
// reports is exact, though, so a clock advanced by the tempo runs smoothly and
// only needs the reported positions to find, and keep, its offset.
//
// How, per segment (follow()):
//  - Lock. The first segment, or one whose position lies more than 0.05
//    quarter notes from where the clock expected it (a loop-back, a locate),
//    takes the host's position as it is and reports a jump: the caller
//    restarts its cycle exactly as without this clock.
//  - Jitter. The host's own step from one segment to the next, less what its
//    tempo accounts for, is constant for a host with exact positions at a
//    steady tempo and changes only very slowly while it runs at a slightly
//    different rate; through a tempo ramp the same holds for the step less
//    what the mean of the old and the new tempo accounts for. A rounding
//    host's step changes by up to a rounding step. The largest change (the
//    smaller of the two readings), held and let go over about 2 s, is the
//    host's jitter.
//  - Exact hosts. While the jitter stays at or below 2e-6 quarter notes
//    (0.05 samples at 120 bpm and 48 kHz) the clock takes the host's
//    position as it is, at the host's tempo: the output is the same, bit for
//    bit, as if each segment's position were used directly, and drifts and
//    ramps are followed as the host reports them.
//  - A position more than 0.01 quarter notes from the clock (or, on a grid
//    as coarse as 1/48 or 1/24, more than one and a half ticks), but within
//    the jump tolerance, is more than the host's rounding: it is taken at
//    once, without a restart (as such small changes always were). Half a
//    tick at those grids is more than 0.01 quarter notes, so without the
//    grid's own limit every rounded position would be taken as it came.
//  - Rounding hosts. Two readings of how the host moves are kept side by
//    side: at each block's own tempo (a host that holds its tempo per block,
//    as stepped tempo automation does), and at the mean of a block's tempo
//    and the next (a host that ramps its tempo across the block). They
//    differ only when the tempo changes by a little (under 1 %, within 0.2 s
//    of the previous change): by half the change times the samples played
//    at the old tempo (the trapezoid rule). For each reading the residuals
//    (reported position less where that reading puts the host) scatter
//    within one rounding step around the host's true offset; their highest
//    and lowest values (hi, lo) bound the offset and their middle estimates
//    it. The bounds close in on their middle over about 20 s; after the
//    first 2 s they span at most one grid step (or 1.2 times the jitter on
//    no known grid), so that a new extreme on one side drags the other side
//    along: a drift moves them instead of widening them.
//  - Grid. Hosts round to a tick grid; the coarsest common grid (1/24 ..
//    1/15360, 1/960000) on which every reported position has lain since the
//    lock is taken as the host's.
//  - Learning. A second pair of bounds per reading, never dragged and
//    forgotten over about 10 s, shows how well the reading fits: while the
//    tempo changes, the reading that does not fit the host spreads its
//    residuals ever wider. Once the better reading's residuals span half a
//    rounding step at least and the other's span more by a quarter of it,
//    the better one gains weight (half at 0.3 of its spread more, nearly all
//    at one spread more); the weight learnt holds while neither fits
//    clearly better. The tempo's reading has it all at first.
//  - Steering. The clock aims at the weighed estimate. What the ramp reading
//    adds at a change of tempo is taken over the time it built up in (the
//    samples at the old tempo). On a known grid, the offsets that keep every
//    residual within half a step form an interval around the estimate: a
//    clock inside it stays where it is (one that locked on an exact
//    position stays exact); one that falls outside glides to the estimate
//    (time constant 0.5 s, what lies beyond the interval 0.05 s) and from
//    then on settles on it (2 s). On no known grid the clock glides in from
//    outside a dead band that starts as wide as the bounds and narrows over
//    about 1 s, what lies beyond half the spread faster. Every correction is
//    a change of the clock's rate across a segment, limited to between 1/4
//    and 4 times the tempo's: the position never steps and never runs
//    backwards, however short the segment.
//  - Learning the offset. For the first 2 s after the readings start, while
//    the tempo holds and the residuals lie within one grid step of each
//    other, they are one timeline rounded and the interval only narrows
//    (the bounds forget nothing meanwhile): what lies beyond it is taken
//    within the segment and the estimate is followed with a time constant
//    of 0.02 s, so that a host whose first position was a rounded tick (an
//    export from a point off the beat grid) is on its timeline within a few
//    blocks, not seconds.
//
// A segment without a host position while the host plays runs on the clock
// (coast()); the host's next position is then taken as if none were missing.
//
// Plain data, no allocation; called on the audio thread once per segment.
class SyncClock
{
public:
    static constexpr double jumpTolerance = 0.05;      // quarter notes; beyond: a jump
    static constexpr double stepLimit = 0.01;          // quarter notes; beyond: followed at once
    static constexpr double stepLimitInTicks = 1.5;    // or, on a coarser tick grid, beyond this many ticks
    static constexpr double exactJitter = 2e-6;        // quarter notes; at or below: an exact host
    static constexpr double firstStepJitter = 1e-5;    // quarter notes; the same for the first step after a lock
    static constexpr double jitterHoldSeconds = 2.0;
    static constexpr double forgetSeconds = 20.0;
    static constexpr double evidenceSeconds = 10.0;    // memory of the undragged bounds
    static constexpr double trustSeconds = 2.0;
    static constexpr double bandSeconds = 0.35;        // time constant of the dead band's narrowing
    static constexpr double rangeOverJitter = 1.2;
    static constexpr double glideSeconds = 0.5;
    static constexpr double catchUpSeconds = 0.05;
    static constexpr double settleSeconds = 2.0;
    static constexpr double learnSeconds = 0.02;       // glide and settle while the clock learns the offset
    static constexpr double rampLimit = 0.01;          // relative tempo change that may be a ramp
    static constexpr double rampGapSeconds = 0.2;      // longest time at one tempo within a ramp
    static constexpr double rampDoubt = 0.3;           // a reading counts half once it fits better by this share of its spread
    static constexpr double evidenceShare = 0.25;      // below this share of the better spread neither fits better
    static constexpr double slowestRate = 0.25;        // clock rate over the tempo's, at least
    static constexpr double fastestRate = 4.0;         // and at most

    // The tick grids hosts commonly round to (ticks per quarter note),
    // coarsest first.
    static constexpr int gridTicks[] = { 24, 48, 96, 192, 240, 384, 480, 960, 1920, 3840, 7680, 15360, 960000 };
    static constexpr int numGrids = (int) (sizeof (gridTicks) / sizeof (gridTicks[0]));

    // Time constants are in samples at this rate. Unlocks the clock.
    void prepare (double sampleRate) noexcept;

    // Forget the host: the next follow() locks afresh and reports a jump.
    void unlock() noexcept { locked = false; }

    bool isLocked() const noexcept { return locked; }

    // The latest segment took the host's position as it was (an exact host,
    // a lock, or a residual beyond any rounding).
    bool followsHost() const noexcept { return followed; }

    // One segment of numSamples (at least 1) whose first sample the host
    // places at hostPpq, at beatsPerSample quarter notes per sample (from the
    // host's tempo). Sets segmentStart and segmentRate; returns true when the
    // clock (re)locked on the host's position.
    bool follow (double hostPpq, double beatsPerSample, int numSamples) noexcept;

    // One segment for which the playing host reported no position: the clock
    // runs on at the tempo from where it is (locked clocks only).
    void coast (double beatsPerSample, int numSamples) noexcept;

    double segmentStart = 0.0;  // clock at the segment's first sample, quarter notes
    double segmentRate = 0.0;   // quarter notes per sample across the segment
    double expected = 0.0;      // where the next segment should start if the host runs on

private:
    // Residual bounds of one reading of the host.
    struct Bounds
    {
        double hi = 0.0, lo = 0.0;          // dragged along by a drift: the offset's estimate
        double wideHi = 0.0, wideLo = 0.0;  // never dragged: how well the reading fits

        void reset() noexcept { hi = lo = wideHi = wideLo = 0.0; }
        void take (double e, double forget, double evidenceForget, bool trusted, double span) noexcept;
        double middle() const noexcept { return 0.5 * (hi + lo); }
        double spread() const noexcept { return wideHi - wideLo; }
    };

    void lockOn (double hostPpq, double beatsPerSample) noexcept;
    void noteGrid (double hostPpq) noexcept;
    void startSteering() noexcept;
    void noteTempo (double beatsPerSample) noexcept;
    void steer (bool reported, double hostPpq, double b, double n) noexcept;

    // How far a reported position may lie from the clock and still be the
    // host's rounding: the step limit, or more on a grid whose ticks are
    // that coarse.
    double followLimit() const noexcept { return std::fmax (stepLimit, stepLimitInTicks * grid); }

    double glideSamples = glideSeconds * 44100.0;
    double forgetSamples = forgetSeconds * 44100.0;
    double evidenceSamples = evidenceSeconds * 44100.0;
    double trustSamples = trustSeconds * 44100.0;
    double bandSamples = bandSeconds * 44100.0;
    double catchUpSamples = catchUpSeconds * 44100.0;
    double settleSamples = settleSeconds * 44100.0;
    double learnSamples = learnSeconds * 44100.0;
    double jitterHoldSamples = jitterHoldSeconds * 44100.0;
    double rampGapSamples = rampGapSeconds * 44100.0;

    bool locked = false;
    bool followed = true;
    double lastHostPpq = 0.0;    // the previous segment's reported position (or where it would have been)
    double lastSamples = 0.0;    // and its length
    double lastHostStep = 0.0;      // the host's step against its previous tempo
    double lastRampHostStep = 0.0;  // the same against the mean of two tempos
    bool firstStep = true;       // no host step seen since the lock
    double jitter = 0.0;

    // Relative to the clock as it would run at the tempo alone since the
    // host was last followed: what the clock has been moved by, what a
    // ramping host would have moved beyond it, and what of the latter the
    // clock still has to take over (and over how many samples).
    double moved = 0.0;
    double rampExtra = 0.0;
    double rampPending = 0.0;
    double rampPendingSamples = 1.0;
    Bounds atTempo, atMean;
    double rampWeight = 0.0;     // how much the ramp reading counts (0: the tempo's reading alone)
    bool centring = false;       // the clock fell outside the offsets the host's rounding allows: heads for the estimate
    bool lockDisproved = false;  // it did so since the lock
    bool tempoHeld = true;       // the tempo has not changed since the readings started

    // The grids of gridTicks that every position reported since the lock
    // lies on.
    unsigned gridsLeft = 0;
    double grid = 0.0;           // quarter notes: the coarsest grid left, 0 for none
    static constexpr double gridTolerance = 1e-3; // of a grid step: rounding of the arithmetic
    static constexpr double centreShare = 0.25;    // dead band on a known grid, of the interval's half width
    double age = 0.0;            // samples since the bounds were started

    double lastBeatsPerSample = 0.0; // the previous segment's tempo
    double samplesAtTempo = 0.0; // samples played since the tempo last changed
};

#pragma once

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
//  - A position more than 0.01 quarter notes from the clock, but within the
//    jump tolerance, is more than any host's rounding: it is taken at once,
//    without a restart (as such small changes always were).
//  - Rounding hosts. Otherwise the residuals e (reported position less the
//    clock's own expectation) scatter within one rounding step around the
//    clock's true offset. Their highest and lowest values (hi, lo) bound
//    that offset and the middle of the two estimates it: for rounding noise
//    that needs no knowledge of the step size and gets better with every new
//    extreme the host shows. The bounds close in on their middle over about
//    5 s; after the first 2 s they span at most 1.2 times the jitter (about
//    one rounding step), so that a new extreme on one side drags the other
//    side along: a drift moves them instead of widening them.
//    The clock is not moved while it lies within a band around the middle;
//    the band starts as wide as the bounds (early estimates are poor, and a
//    clock that locked on an exact position is best left alone) and narrows
//    over about 2 s to half of it. What lies outside the band is glided in
//    with a time constant of 0.5 s, as a small change of the clock's rate
//    across the segment: the position never steps.
//  - Tempo ramps. A host that ramps its tempo reports the tempo at a
//    block's start, and its position moves on at the mean of that and the
//    next block's tempo. When the reported tempo changes by less than 1 %
//    twice in a row (each within 0.2 s of the one before), a rounding host's
//    clock also moves on by half the change times the samples played at the
//    old tempo (the trapezoid rule), so that it keeps up with the ramp by
//    itself. A larger change is a tempo step, after which the old tempo was
//    right.
//
// Plain data, no allocation; called on the audio thread once per segment.
class SyncClock
{
public:
    static constexpr double jumpTolerance = 0.05;      // quarter notes; beyond: a jump
    static constexpr double stepLimit = 0.01;          // quarter notes; beyond: followed at once
    static constexpr double exactJitter = 2e-6;        // quarter notes; at or below: an exact host
    static constexpr double firstStepJitter = 1e-5;    // quarter notes; the same for the first step after a lock
    static constexpr double jitterHoldSeconds = 2.0;
    static constexpr double forgetSeconds = 5.0;
    static constexpr double trustSeconds = 2.0;
    static constexpr double trustFloor = 0.5;
    static constexpr double rangeOverJitter = 1.2;
    static constexpr double glideSeconds = 0.5;
    static constexpr double rampLimit = 0.01;          // relative tempo change taken as a ramp
    static constexpr double rampGapSeconds = 0.2;      // longest time at one tempo within a ramp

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

    double segmentStart = 0.0;  // clock at the segment's first sample, quarter notes
    double segmentRate = 0.0;   // quarter notes per sample across the segment
    double expected = 0.0;      // where the next segment should start if the host runs on

private:
    void lockOn (double hostPpq, double beatsPerSample) noexcept;
    double rampStep (double beatsPerSample) noexcept;

    double glideSamples = glideSeconds * 44100.0;
    double forgetSamples = forgetSeconds * 44100.0;
    double trustSamples = trustSeconds * 44100.0;
    double jitterHoldSamples = jitterHoldSeconds * 44100.0;
    double rampGapSamples = rampGapSeconds * 44100.0;

    bool locked = false;
    bool followed = true;
    double lastHostPpq = 0.0;    // the previous segment's reported position
    double lastSamples = 0.0;    // and its length
    double lastHostStep = 0.0;      // the host's step against its previous tempo
    double lastRampHostStep = 0.0;  // the same against the mean of two tempos
    bool firstStep = true;       // no host step seen since the lock
    double jitter = 0.0;
    double hi = 0.0, lo = 0.0;   // residual bounds, relative to the clock
    double age = 0.0;            // samples since the bounds were started

    double lastBeatsPerSample = 0.0; // the previous segment's tempo
    double samplesAtTempo = 0.0; // samples played since the tempo last changed
    bool lastChangeWasRamp = false;
};

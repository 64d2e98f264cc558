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
//  - Residual. e = reported position - the clock's own expectation.
//  - Exact hosts. The host's jitter is the largest change of e from one
//    segment to the next, held and let go over a few seconds. A host that
//    reports exact positions has next to no jitter, also while it ramps its
//    tempo (e then changes only very slowly). While the jitter stays at or
//    below 2e-6 quarter notes the clock takes the host's position as it is,
//    at the host's tempo: the output is the same as if each block's
//    position were used directly.
//  - A residual above 0.01 quarter notes but within the jump tolerance is
//    more than any host's rounding: it is followed at once, without a
//    restart (as small position changes always were).
//  - Rounding hosts. Otherwise the residuals scatter within the host's
//    rounding step around the clock's true offset. Their highest and lowest
//    values (hi, lo) bound that offset; the middle of the two is its best
//    estimate for rounding noise (it needs no knowledge of the step size,
//    and it gets better with every new extreme the host shows). The bounds
//    close in on their middle over about 5 s, so that a slow drift moves
//    them along. The clock is not moved while it lies within a band around
//    the middle; the band starts as wide as the bounds (early estimates are
//    poor, and a clock that locked on an exact position is best left alone)
//    and narrows over about 2 s to half of it. What lies outside the band is
//    glided in with a time constant of 0.5 s, as a small change of the
//    clock's rate across the segment: the position never steps.
//  - Tempo ramps. A host that ramps the tempo reports the tempo at a
//    block's start, and its position moves on at the mean of that and the
//    next block's tempo. When the reported tempo changes by less than 1 %
//    twice in a row, a rounding host's clock adds half the change times the
//    samples played at the old tempo (a trapezoid step), so that it keeps up
//    with the ramp by itself. Larger changes are taken as a tempo step,
//    and exact hosts need none of this.
//
// Plain data, no allocation; called on the audio thread once per segment.
class SyncClock
{
public:
    static constexpr double jumpTolerance = 0.05;      // quarter notes; beyond: a jump
    static constexpr double stepLimit = 0.01;          // quarter notes; beyond: followed at once
    static constexpr double exactJitter = 2e-6;        // quarter notes; at or below: an exact host
    static constexpr double jitterHoldSeconds = 2.0;
    static constexpr double forgetSeconds = 5.0;
    static constexpr double trustSeconds = 2.0;
    static constexpr double trustFloor = 0.5;
    static constexpr double glideSeconds = 0.5;
    static constexpr double rampLimit = 0.01;          // relative tempo change taken as a ramp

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

    bool locked = false;
    bool followed = true;
    double lastResidual = 0.0;
    double jitter = 0.0;
    double hi = 0.0, lo = 0.0;   // residual bounds, relative to the clock
    double age = 0.0;            // samples since the bounds were started

    double lastBeatsPerSample = 0.0;
    double samplesAtTempo = 0.0; // samples played since the tempo last changed
    bool lastChangeWasRamp = false;
};

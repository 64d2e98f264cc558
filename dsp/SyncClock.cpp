#include "SyncClock.h"

#include <cmath>

void SyncClock::prepare (double sampleRate) noexcept
{
    glideSamples = glideSeconds * sampleRate;
    forgetSamples = forgetSeconds * sampleRate;
    evidenceSamples = evidenceSeconds * sampleRate;
    trustSamples = trustSeconds * sampleRate;
    bandSamples = bandSeconds * sampleRate;
    catchUpSamples = catchUpSeconds * sampleRate;
    settleSamples = settleSeconds * sampleRate;
    learnSamples = learnSeconds * sampleRate;
    jitterHoldSamples = jitterHoldSeconds * sampleRate;
    rampGapSamples = rampGapSeconds * sampleRate;
    locked = false;
    rampWeight = 0.0;
}

void SyncClock::Bounds::take (double e, double forget, double evidenceForget, bool trusted, double span) noexcept
{
    const double centre = middle();
    hi = std::fmax (e, centre + (hi - centre) * forget);
    lo = std::fmin (e, centre - (centre - lo) * forget);

    // Once the jitter has been seen for a while, the bounds span at most a
    // little more than it: a new extreme on one side pulls the other side
    // along (a drift) instead of widening the span.
    if (trusted)
    {
        if (e >= hi)
            lo = std::fmax (lo, e - span);

        if (e <= lo)
            hi = std::fmin (hi, e + span);
    }

    const double wideCentre = 0.5 * (wideHi + wideLo);
    wideHi = std::fmax (e, wideCentre + (wideHi - wideCentre) * evidenceForget);
    wideLo = std::fmin (e, wideCentre - (wideCentre - wideLo) * evidenceForget);
}

void SyncClock::lockOn (double hostPpq, double beatsPerSample) noexcept
{
    locked = true;
    followed = true;
    segmentStart = hostPpq;
    segmentRate = beatsPerSample;
    lastHostStep = lastRampHostStep = 0.0;
    firstStep = true;
    jitter = 0.0;
    lastBeatsPerSample = beatsPerSample;
    samplesAtTempo = 0.0;
    gridsLeft = (1u << numGrids) - 1u;
    noteGrid (hostPpq);
    startSteering();
}

// Narrows down the tick grid the host rounds its positions to: the coarsest
// of the common grids on which every reported position has lain.
void SyncClock::noteGrid (double hostPpq) noexcept
{
    grid = 0.0;

    for (int i = 0; i < numGrids; ++i)
    {
        const unsigned bit = 1u << i;

        if ((gridsLeft & bit) == 0)
            continue;

        const double ticks = hostPpq * gridTicks[i];

        if (! (std::abs (ticks - std::nearbyint (ticks)) <= 1e-4))
            gridsLeft &= ~bit;
        else if (grid == 0.0)
            grid = 1.0 / gridTicks[i];
    }
}

// The host's position is taken as it is: the readings start afresh from it.
void SyncClock::startSteering() noexcept
{
    moved = rampExtra = rampPending = 0.0;
    centring = lockDisproved = false;
    tempoHeld = true;
    rampPendingSamples = 1.0;
    atTempo.reset();
    atMean.reset();
    age = 0.0;
}

// Keeps track of tempo changes. A change by less than 1 %, within 0.2 s of
// the previous one, may be a ramp: a host that ramps its tempo has moved
// beyond the old tempo by half the change times the samples played at it
// (the trapezoid rule), which the ramp reading adds. A larger change, or one
// after a longer time at one tempo, is a step, after which the old tempo
// was right for either reading.
void SyncClock::noteTempo (double beatsPerSample) noexcept
{
    if (beatsPerSample == lastBeatsPerSample)
        return;

    const double change = beatsPerSample - lastBeatsPerSample;

    if (std::abs (change) < rampLimit * lastBeatsPerSample && samplesAtTempo <= rampGapSamples)
    {
        const double extra = 0.5 * change * samplesAtTempo;
        rampExtra += extra;
        rampPending += extra;
        rampPendingSamples = samplesAtTempo > 1.0 ? samplesAtTempo : 1.0;
    }

    lastBeatsPerSample = beatsPerSample;
    samplesAtTempo = 0.0;
    tempoHeld = false;
}

// Moves the clock across a segment of n samples at tempo b towards where the
// two readings, weighed by how well they fit, put the host; a reported
// position is taken into the readings first.
void SyncClock::steer (bool reported, double hostPpq, double b, double n) noexcept
{
    // While the clock learns the host's offset (see below) every residual
    // so far is still evidence: the bounds do not forget.
    const auto fitsGrid = [this] { return std::fmin (atTempo.spread(), atMean.spread()) <= (1.0 + gridTolerance) * grid; };
    const bool learning = grid > 0.0 && tempoHeld && age <= trustSamples && fitsGrid();

    if (reported)
    {
        const double e = hostPpq - expected + moved; // against the clock at the tempo alone
        const double forget = learning ? 1.0 : std::exp (-n / forgetSamples);
        const double evidenceForget = std::exp (-n / evidenceSamples);
        const bool trusted = age > trustSamples;
        const double span = grid > 0.0 ? grid : rangeOverJitter * jitter;
        atTempo.take (e, forget, evidenceForget, trusted, span);
        atMean.take (e - rampExtra, forget, evidenceForget, trusted, span);
        age += n;
    }

    // Weigh the readings (see the class comment). How a host moves is the
    // host's own and does not change: while neither reading fits clearly
    // better (the tempo has not changed for a while, or not enough yet) the
    // weight learnt so far holds.
    const double spreadTempo = atTempo.spread();
    const double spreadMean = atMean.spread();
    const double bestSpread = std::fmin (spreadTempo, spreadMean);
    const double excess = std::abs (spreadTempo - spreadMean);
    const double roundingStep = grid > 0.0 ? grid : rangeOverJitter * jitter;

    if (excess > evidenceShare * bestSpread && bestSpread >= 0.5 * roundingStep)
    {
        const double r = excess / (excess + rampDoubt * bestSpread);
        const double r4 = r * r * r * r, q = 1.0 - r;
        const double weight = r4 / (r4 + q * q * q * q); // of the reading that fits better
        rampWeight = spreadMean < spreadTempo ? std::fmax (rampWeight, weight) : std::fmin (rampWeight, 1.0 - weight);
    }

    const double ramp = rampWeight;
    const double target = (1.0 - ramp) * atTempo.middle() + ramp * (rampExtra + atMean.middle());

    // The ramp reading's latest share, over the time it built up in.
    const double share = n < rampPendingSamples ? n / rampPendingSamples : 1.0;
    const double fast = ramp * rampPending * share;
    rampPending -= rampPending * share;
    rampPendingSamples = rampPendingSamples > n ? rampPendingSamples - n : 1.0;

    // The rest glides in.
    const double rest = target - moved - ramp * rampPending - fast;
    const double spread = (1.0 - ramp) * (atTempo.hi - atTempo.lo) + ramp * (atMean.hi - atMean.lo);
    double move = fast;

    if (grid > 0.0)
    {
        // On a known grid, the offsets that keep every residual within half
        // a grid step around the clock form an interval around the estimate
        // (the host's own rounding allows no others; a residual of exactly
        // half a step, a tie, lies on its edge). A clock inside it is left
        // where it is (a clock that locked on an exact position stays
        // exact); one that falls outside it heads for the estimate, the part
        // beyond the interval faster, until it is close to it.
        const double halfWidth = std::fmax (0.0, 0.5 * (grid - spread));
        const double distance = std::abs (rest);

        if (distance > halfWidth + gridTolerance * grid)
            centring = true;
        else if (distance <= 0.1 * halfWidth)
            centring = false;

        // While it learns the host's offset (the first 2 s since the
        // readings started, the tempo unchanged and every residual within
        // one grid step of the others), the residuals are one timeline
        // rounded and the interval only narrows around the true offset: what
        // lies beyond it is certainly wrong and is taken within the segment,
        // and the estimate is followed closely. An export that starts off
        // the beat grid (its first position a rounded tick) so lands on its
        // own timeline within a few blocks.
        const bool stillLearning = learning && fitsGrid();
        const double glide = stillLearning ? learnSamples : glideSamples;
        const double settle = stillLearning ? learnSamples : settleSamples;
        const double beyondShare = stillLearning ? 1.0 : n / (n + catchUpSamples);

        if (centring)
        {
            const double within = rest > halfWidth ? halfWidth : (rest < -halfWidth ? -halfWidth : rest);
            move += within * n / (n + glide) + (rest - within) * beyondShare;
            lockDisproved = true;
        }
        else if (lockDisproved)
        {
            // A clock that locked on a position shown not to be exact has
            // no reason to stay off the estimate: it settles on it.
            move += rest * n / (n + settle);
        }
    }
    else
    {
        // Otherwise: outside a dead band that narrows as the bounds become
        // reliable; a clock further from the estimate than half the spread
        // (about half a rounding step) is further off than the host's own
        // positions, and that part is caught up faster.
        const double band = 0.5 * spread * std::exp (-age / bandSamples);
        const double outside = rest > band ? rest - band : (rest < -band ? rest + band : 0.0);
        const double halfStep = 0.5 * bestSpread;
        const double beyond = outside > halfStep ? outside - halfStep : (outside < -halfStep ? outside + halfStep : 0.0);
        move += (outside - beyond) * n / (n + glideSamples) + beyond * n / (n + catchUpSamples);
    }

    // Never backwards, never racing.
    const double lowest = (slowestRate - 1.0) * b * n, highest = (fastestRate - 1.0) * b * n;
    move = move < lowest ? lowest : (move > highest ? highest : move);

    moved += move;
    segmentStart = expected;
    segmentRate = b + move / n;
}

bool SyncClock::follow (double hostPpq, double b, int numSamples) noexcept
{
    const double n = numSamples > 1 ? (double) numSamples : 1.0;
    bool jumped = false;

    if (! locked || ! (std::abs (hostPpq - expected) <= jumpTolerance))
    {
        lockOn (hostPpq, b);
        jumped = true;
    }
    else
    {
        // The host's own step against its previous tempo, and against the
        // mean of its previous and present tempo (a ramp), and how much each
        // changed since the previous segment; the smaller change counts, so
        // that an exact host is smooth through a ramp's start and end and
        // through a tempo step alike.
        const double hostStep = hostPpq - (lastHostPpq + lastSamples * lastBeatsPerSample);
        const double rampHostStep = hostStep - 0.5 * lastSamples * (b - lastBeatsPerSample);
        const double residual = hostPpq - expected;

        // The first step after a lock has nothing to compare with: a step
        // small enough for a host that drifts or ramps counts as smooth.
        const double change = firstStep ? (std::abs (hostStep) > firstStepJitter ? std::abs (hostStep) : 0.0)
                                        : std::fmin (std::abs (hostStep - lastHostStep),
                                                     std::abs (rampHostStep - lastRampHostStep));
        lastHostStep = hostStep;
        lastRampHostStep = rampHostStep;
        firstStep = false;
        jitter = std::fmax (change, jitter * std::exp (-n / jitterHoldSamples));

        // A segment that continues the previous one at its tempo (a block
        // split at a note-on) says nothing about the host's grid.
        if (std::abs (hostStep) > 1e-9)
            noteGrid (hostPpq);

        followed = jitter <= exactJitter || std::abs (residual) > followLimit();
        noteTempo (b);

        if (followed)
        {
            // The host's own position, at the host's own tempo.
            segmentStart = hostPpq;
            segmentRate = b;
            startSteering();
        }
        else
        {
            steer (true, hostPpq, b, n);
        }
    }

    samplesAtTempo += n;
    lastHostPpq = hostPpq;
    lastSamples = n;
    expected = segmentStart + n * segmentRate;
    return jumped;
}

void SyncClock::coast (double b, int numSamples) noexcept
{
    if (! locked)
        return;

    const double n = numSamples > 1 ? (double) numSamples : 1.0;

    // Where the host would have reported this segment: its next step is
    // measured from there.
    lastHostPpq = lastHostPpq + lastSamples * lastBeatsPerSample;
    lastSamples = n;
    noteTempo (b);

    if (followed)
    {
        segmentStart = expected;
        segmentRate = b;
    }
    else
    {
        steer (false, 0.0, b, n);
    }

    samplesAtTempo += n;
    expected = segmentStart + n * segmentRate;
}

#include "SyncClock.h"

#include <cmath>

void SyncClock::prepare (double sampleRate) noexcept
{
    glideSamples = glideSeconds * sampleRate;
    forgetSamples = forgetSeconds * sampleRate;
    trustSamples = trustSeconds * sampleRate;
    jitterHoldSamples = jitterHoldSeconds * sampleRate;
    rampGapSamples = rampGapSeconds * sampleRate;
    locked = false;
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
    hi = lo = 0.0;
    age = 0.0;
    lastBeatsPerSample = beatsPerSample;
    samplesAtTempo = 0.0;
    lastChangeWasRamp = false;
}

// Keeps track of tempo changes. Returns how far a host ramping its tempo has
// moved beyond what the old tempo accounted for: half the change times the
// samples played at the old tempo (the trapezoid rule), or 0 when the tempo
// did not change, changed for the first time after a steady stretch, or
// changed by 1 % or more (a step, after which the old tempo was right). A
// ramping host reports a new tempo with every block: a change after more
// than 0.2 s at one tempo is no ramp either.
double SyncClock::rampStep (double beatsPerSample) noexcept
{
    if (beatsPerSample == lastBeatsPerSample)
        return 0.0;

    const double change = beatsPerSample - lastBeatsPerSample;
    const bool ramp = std::abs (change) < rampLimit * lastBeatsPerSample && samplesAtTempo <= rampGapSamples;
    const double step = (ramp && lastChangeWasRamp) ? 0.5 * change * samplesAtTempo : 0.0;

    lastChangeWasRamp = ramp;
    lastBeatsPerSample = beatsPerSample;
    samplesAtTempo = 0.0;
    return step;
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
        const double rampMove = rampStep (b);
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
        followed = jitter <= exactJitter || std::abs (residual) > stepLimit;

        if (followed)
        {
            // The host's own position, at the host's own tempo.
            segmentStart = hostPpq;
            segmentRate = b;
            hi = lo = 0.0;
            age = 0.0;
        }
        else
        {
            // Relative to the clock moved on by a tempo ramp's share.
            const double e = residual - rampMove;

            const double forget = std::exp (-n / forgetSamples);
            const double middle = 0.5 * (hi + lo);
            hi = std::fmax (e, middle + (hi - middle) * forget);
            lo = std::fmin (e, middle - (middle - lo) * forget);
            age += n;

            // Once the jitter has been seen for a while, the bounds span at
            // most a little more than it: a new extreme on one side pulls the
            // other side along (a drift) instead of widening the span.
            if (age > trustSamples)
            {
                const double span = rangeOverJitter * jitter;

                if (e >= hi)
                    lo = std::fmax (lo, e - span);

                if (e <= lo)
                    hi = std::fmin (hi, e + span);
            }

            const double centre = 0.5 * (hi + lo);
            const double band = 0.5 * (hi - lo) * (trustFloor + (1.0 - trustFloor) * std::exp (-age / trustSamples));
            const double outside = centre > band ? centre - band : (centre < -band ? centre + band : 0.0);
            const double glide = outside * n / (n + glideSamples);

            hi -= glide;
            lo -= glide;

            segmentStart = expected;
            segmentRate = b + (rampMove + glide) / n;
        }
    }

    samplesAtTempo += n;
    lastHostPpq = hostPpq;
    lastSamples = n;
    expected = segmentStart + n * segmentRate;
    return jumped;
}

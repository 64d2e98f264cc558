#include "SyncClock.h"

#include <cmath>

void SyncClock::prepare (double sampleRate) noexcept
{
    glideSamples = glideSeconds * sampleRate;
    forgetSamples = forgetSeconds * sampleRate;
    trustSamples = trustSeconds * sampleRate;
    jitterHoldSamples = jitterHoldSeconds * sampleRate;
    locked = false;
}

void SyncClock::lockOn (double hostPpq, double beatsPerSample) noexcept
{
    locked = true;
    followed = true;
    segmentStart = hostPpq;
    segmentRate = beatsPerSample;
    lastResidual = 0.0;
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
// changed by 1 % or more (a step, after which the old tempo was right).
double SyncClock::rampStep (double beatsPerSample) noexcept
{
    if (beatsPerSample == lastBeatsPerSample)
        return 0.0;

    const double change = beatsPerSample - lastBeatsPerSample;
    const bool ramp = std::abs (change) < rampLimit * lastBeatsPerSample;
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
        const double rampMove = rampStep (b);
        const double residual = hostPpq - expected;

        const double change = std::abs (residual - lastResidual);
        lastResidual = residual;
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
    expected = segmentStart + n * segmentRate;
    return jumped;
}

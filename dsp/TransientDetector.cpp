/*
 * Turns the sample rate and the user's settings into the per-sample constants that process() runs
 * on; the hold-off needs both, so prepare() and setHoldOffMs() each recompute it.
 */
#include "TransientDetector.h"

#include <cmath>

#include "TriggerSettings.h"

void TransientDetector::prepare (double sampleRate) noexcept
{
    rate = (sampleRate > 0.0 && std::isfinite (sampleRate)) ? sampleRate : 44100.0;
    fastRelease = (float) std::exp (-1.0 / (fastReleaseSeconds * rate));
    slowCoefficient = (float) (1.0 - std::exp (-1.0 / (slowSeconds * rate)));
    maxRunLength = (int) rate;

    // Comes before reset(), which copies holdOff into sinceHit.
    updateHoldOff();
    reset();
}

void TransientDetector::reset() noexcept
{
    fast = slow = 0.0f;
    inRun = runMayFire = false;
    runLength = 0;
    sinceHit = holdOff; // the first hit needs no hold-off before it
}

void TransientDetector::setThresholdDb (float db) noexcept
{
    // A non-finite value becomes the default here, so the comparison below never meets a NaN.
    TriggerSettings s;
    s.thresholdDb = db;
    db = s.limited().thresholdDb;

    if (db == thresholdDb)
        return;

    thresholdDb = db;
    threshold = (float) std::pow (10.0, (double) db / 20.0);
    onsetFloor = threshold * onsetFloorRatio;
}

void TransientDetector::setHoldOffMs (float ms) noexcept
{
    TriggerSettings s;
    s.holdOffMs = ms;
    ms = s.limited().holdOffMs;

    if (ms == holdOffMs)
        return;

    holdOffMs = ms;
    updateHoldOff();
}

void TransientDetector::updateHoldOff() noexcept
{
    const auto samples = std::lround ((double) holdOffMs * rate / 1000.0);
    holdOff = samples > 1 ? (int) samples : 1;

    // Keeps an elapsed hold-off exactly elapsed: at 48 kHz, going from 50 to 10 ms cuts a count of
    // 2400 to 480.
    if (sinceHit > holdOff)
        sinceHit = holdOff;
}

/*
 * Queues the restarts asked for by detected hits and by the caller on one running count of output
 * samples, and hands them out block by block. Each block runs configure, process, addRestart for
 * other triggers, takeRestart until its index is -1, then finishBlock. process must come before
 * addRestart because it sets the block length that indices are clamped to.
 */
#include "AudioTrigger.h"

#include <algorithm>

void AudioTrigger::prepare (double sampleRate)
{
    detector.prepare (sampleRate);
    rate = detector.getSampleRate();
    delay.prepare (TriggerSettings::maxLookAheadSamples (rate));
    detecting = false;
    blockStart = 0;
    blockLength = 0;
    numPending = 0;
}

void AudioTrigger::configure (const TriggerSettings& settings) noexcept
{
    detector.setThresholdDb (settings.thresholdDb);
    detector.setHoldOffMs (settings.holdOffMs);

    const bool detects = settings.usesAudio();

    // A detector switched back on starts afresh, not from envelopes of long ago.
    if (detects && ! detecting)
        detector.reset();

    detecting = detects;

    const auto lookAhead = settings.lookAheadSamples (rate);

    if (lookAhead != delay.getDelay())
    {
        delay.setDelay (lookAhead);
        // Waiting times were worked out with the old delay and would no longer line up with the
        // audio.
        numPending = 0;
    }
}

void AudioTrigger::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    blockLength = numSamples > 0 ? numSamples : 0;

    if (detecting && numChannels > 0 && blockLength > 0)
    {
        const auto latency = delay.getDelay();
        detector.detect (channels[0], numChannels > 1 ? channels[1] : nullptr, blockLength,
                         [this, latency] (int index, int sinceOnset) {
                             // With a latency of 480, a hit at index 100 whose onset lies 30
                             // samples back lands at blockStart + 550; an onset 600 back is
                             // limited to 480 and lands at blockStart + 100.
                             push (blockStart + index + latency - std::min (sinceOnset, latency), true);
                         });
    }

    delay.process (channels, numChannels, blockLength);
}

void AudioTrigger::addRestart (int index) noexcept
{
    push (blockStart + std::clamp (index, 0, blockLength) + delay.getDelay(), false);
}

void AudioTrigger::push (std::int64_t time, bool fromAudio) noexcept
{
    // Kept in order; an equal time is already there.
    int k = numPending;

    while (k > 0 && pending[(size_t) k - 1].time > time)
        --k;

    // Merging comes before the capacity check, so a repeated time is still taken in when the queue
    // is full.
    if (k > 0 && pending[(size_t) k - 1].time == time)
    {
        pending[(size_t) k - 1].fromAudio |= fromAudio;
        return;
    }

    if (numPending == capacity)
        return;

    std::copy_backward (pending.begin() + k, pending.begin() + numPending, pending.begin() + numPending + 1);
    pending[(size_t) k] = { time, fromAudio };
    ++numPending;
}

void AudioTrigger::dropFirst() noexcept
{
    std::copy (pending.begin() + 1, pending.begin() + numPending, pending.begin());
    --numPending;
}

AudioTrigger::Restart AudioTrigger::takeRestart() noexcept
{
    if (numPending == 0 || pending[0].time >= blockStart + blockLength)
        return {};

    const Restart next { (int) std::max<std::int64_t> (0, pending[0].time - blockStart), pending[0].fromAudio };
    dropFirst();
    return next;
}

void AudioTrigger::finishBlock() noexcept
{
    // Anything left from before the next block (none, unless the caller
    // stopped taking) would be late: it is dropped.
    blockStart += blockLength;

    // A time equal to the new blockStart stays, as it is the next block's first sample.
    while (numPending > 0 && pending[0].time < blockStart)
        dropFirst();

    blockLength = 0;
}

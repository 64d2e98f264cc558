#include "EnvelopeEngine.h"

#include <cmath>
#include <cstring>

namespace
{
// Linear interpolation in a table at scaled position x (0..4096). Positions at
// or beyond the end read the last entry; negative or NaN positions the first.
inline float lookup (const ShapeTable& table, float x) noexcept
{
    if (x >= (float) ShapeTable::lastIndex)
        return table.get (ShapeTable::lastIndex);
    if (! (x >= 0.0f))
        return table.get (0);

    const int k = (int) x;
    const float a = table.get (k);
    const float b = table.get (k + 1);
    return a + (x - (float) k) * (b - a);
}

inline double clampUnit (double x) noexcept
{
    const double lower = x > 0.0 ? x : 0.0;
    return lower < 1.0 ? lower : 1.0;
}

inline double effectiveCycle (double cycleBeats) noexcept
{
    return cycleBeats > EnvelopeEngine::shortestCycle ? cycleBeats : EnvelopeEngine::shortestCycle;
}
} // namespace

int EnvelopeEngine::rampLengthFor (double rate) noexcept
{
    const long samples = std::lround (rate * rampSeconds);
    return samples > 1 ? (int) samples : 1;
}

float EnvelopeEngine::smoothingCoefficient (float smoothMs, double rate) noexcept
{
    if (smoothMs > smoothingThresholdMs)
        return (float) (1.0 - std::exp (-1.0 / ((double) smoothMs * 0.001 / smoothingDivisor * rate)));
    return 1.0f;
}

void EnvelopeEngine::prepare (double rate) noexcept
{
    sampleRate = (rate > 0.0 && std::isfinite (rate)) ? rate : fallbackSampleRate;
    rampLength = rampLengthFor (sampleRate);

    mixGlide.prepare (sampleRate);
    phase = 0.0;
    anchorPpq = 0.0;
    clock.prepare (sampleRate);
    retriggerPending = false;
    trace.forget();

    for (auto& lane : lanes)
        lane.reset();

    for (auto& filter : filters)
        filter.reset();
}

void EnvelopeEngine::render (float* const* channels, int numChannels, int n,
                             const TransportInfo& transport, const ParameterSnapshot& parameters) noexcept
{
    int c = numChannels < maxChannels ? numChannels : maxChannels;
    if (c < 0)
        c = 0;

    if (n < 1)
        return;

    const bool trig = retriggerPending;
    retriggerPending = false;

    // A NaN or infinite tempo would leave the clock non-finite for good.
    const double bpm = (transport.bpm > lowestBpm && std::isfinite (transport.bpm)) ? transport.bpm : lowestBpm;
    const double b = bpm / (sampleRate * 60.0);

    // Clock. While synced, the clock gives the segment's position on the
    // host's timeline and the rate to advance it by (the tempo's, unless the
    // clock is gliding towards a rounding host's positions).
    bool restart = false;
    double rate = b;

    if (parameters.loop && transport.isPlaying && transport.hasPpq && std::isfinite (transport.ppqPosition))
    {
        if (clock.follow (transport.ppqPosition, b, n))
        {
            anchorPpq = 0.0;
            restart = true;
        }

        const double ppq = clock.segmentStart;
        rate = clock.segmentRate;

        if (trig)
        {
            anchorPpq = ppq;
            restart = true;
        }

        phase = ppq - anchorPpq;
    }
    else
    {
        clock.unlock();

        if (trig)
        {
            phase = 0.0;
            restart = true;
        }
    }

    // Change ramps.
    for (int l = 0; l < numLanes; ++l)
    {
        auto& lane = lanes[(size_t) l];
        const bool on = parameters.laneOn[(size_t) l];

        // Switching Loop either way moves the cycle position (one-shot holds
        // the end of the shape, loop wraps), so it is bridged like a restart.
        if (restart || on != lane.lastOn || parameters.cycleBeats != lane.lastCycle
            || parameters.loop != lane.lastLoop)
        {
            lane.rampFrom = lane.lastValue;
            lane.rampRemaining = rampLength;
        }

        lane.lastOn = on;
        lane.lastCycle = parameters.cycleBeats;
        lane.lastLoop = parameters.loop;
    }

    const float a = smoothingCoefficient (parameters.smoothMs, sampleRate);

    // Dry/Wet: a new target starts a glide that runs on across segments.
    float target = parameters.mix > 0.0f ? parameters.mix : 0.0f;
    target = target < 1.0f ? target : 1.0f;
    mixGlide.setTarget (target);
    const bool mixing = mixGlide.isMixing();
    const bool tracing = trace.beginSegment (parameters.cycleBeats, parameters.loop, transport.isPlaying, trig, rate);

    float laneValues[numLanes][chunkLength];
    float dry[maxChannels][chunkLength];
    float wetAmount[chunkLength];

    for (int start = 0; start < n; start += chunkLength)
    {
        const int len = (n - start) < chunkLength ? (n - start) : chunkLength;
        const double chunkPhase = (double) start * rate + phase;

        for (int l = 0; l < numLanes; ++l)
            renderLane (l, parameters, chunkPhase, rate, len, a, laneValues[l]);

        if (mixing)
        {
            for (int k = 0; k < c; ++k)
                std::memcpy (dry[k], channels[k] + start, sizeof (float) * (size_t) len);
            mixGlide.next (wetAmount, len);
        }

        if (tracing)
            trace.takeInput (chunkPhase, channels, c, start, len);

        applySweepFilter (0, parameters.laneOn[1], parameters, laneValues[1], channels, c, start, len);
        applySweepFilter (1, parameters.laneOn[2], parameters, laneValues[2], channels, c, start, len);

        for (int k = 0; k < c; ++k)
        {
            float* const x = channels[k] + start;
            const float* const gain = laneValues[0];

            for (int j = 0; j < len; ++j)
                x[j] = x[j] * gain[j];

            if (mixing)
            {
                const float* const d = dry[k];

                for (int j = 0; j < len; ++j)
                    x[j] = (x[j] - d[j]) * wetAmount[j] + d[j];
            }
        }

        if (tracing)
            trace.takeOutput (channels, c, start);
    }

    phase = phase + (double) n * rate;

    const double cycle = effectiveCycle (parameters.cycleBeats);

    for (auto& lane : lanes)
    {
        const double q = phase / cycle;
        const double shown = parameters.loop ? q - std::floor (q) : clampUnit (q);
        lane.displayPhase.store ((float) shown, std::memory_order_relaxed);
        lane.displayValue.store (lane.smooth2, std::memory_order_relaxed);
    }
}

void EnvelopeEngine::renderLane (int laneIndex, const ParameterSnapshot& parameters, double chunkPhase,
                                 double b, int len, float a, float* out) noexcept
{
    auto& lane = lanes[(size_t) laneIndex];
    const bool on = parameters.laneOn[(size_t) laneIndex];

    // A switched-off lane that has settled at 1 stays exactly at 1: the loop
    // below would reproduce the same values one by one.
    if (! on && lane.rampRemaining <= 0 && lane.lastValue == 1.0f
        && lane.smooth1 == 1.0f && lane.smooth2 == 1.0f)
    {
        for (int i = 0; i < len; ++i)
            out[i] = 1.0f;
        return;
    }

    const ShapeTable& table = tables[(size_t) laneIndex];
    const double cycle = effectiveCycle (parameters.cycleBeats);
    const bool loop = parameters.loop;

    // The table value of sample i of this chunk (1 for a lane that is off).
    // Computed inside the smoothing loops so that the out-of-order core
    // overlaps it with the smoother's serial recursion.
    const auto tableValue = [&] (int i) noexcept {
        if (! on)
            return 1.0f;
        const double p = ((double) i * b + chunkPhase) / cycle;
        const double x = loop ? p - std::floor (p) : clampUnit (p);
        return lookup (table, (float) x * tableScale);
    };

    const float rampFrom = lane.rampFrom;
    const float rampLen = (float) rampLength;

    int remaining = lane.rampRemaining;
    float v = lane.lastValue;
    float s1 = lane.smooth1;
    float s2 = lane.smooth2;
    int i = 0;

    for (; i < len && remaining > 0; ++i)
    {
        const float t = (float) remaining / rampLen;
        const float w = 0.5f - 0.5f * std::cos ((1.0f - t) * rampPi);
        --remaining;
        v = rampFrom + (tableValue (i) - rampFrom) * w;
        s1 = s1 + (v - s1) * a;
        s2 = s2 + (s1 - s2) * a;
        out[i] = s2;
    }

    for (; i < len; ++i)
    {
        v = tableValue (i);
        s1 = s1 + (v - s1) * a;
        s2 = s2 + (s1 - s2) * a;
        out[i] = s2;
    }

    lane.rampRemaining = remaining;
    lane.lastValue = v;
    lane.smooth1 = s1;
    lane.smooth2 = s2;
}

void EnvelopeEngine::applySweepFilter (std::uint8_t filterIndex, bool laneOn, const ParameterSnapshot& parameters,
                                       const float* envelopeValues, float* const* channels, int numChannels,
                                       int startSample, int numSamples) noexcept
{
    if (filterIndex >= numFilters)
        return;

    if (filterIndex == 0)
        filters[0].process (SweepFilter::Kind::lowPass, laneOn, parameters.lpFreq, parameters.lpRes,
                            parameters.lpSlope24, envelopeValues, channels, numChannels,
                            startSample, numSamples, sampleRate);
    else
        filters[1].process (SweepFilter::Kind::highPass, laneOn, parameters.hpFreq, parameters.hpRes,
                            parameters.hpSlope24, envelopeValues, channels, numChannels,
                            startSample, numSamples, sampleRate);
}

#include "EnvelopeEngine.h"


#include <cmath>
#include <cstring>

#if SORVEL_HAS_XSIMD
 #include <xsimd/xsimd.hpp>
 #if XSIMD_WITH_SSE2
  #define SORVEL_LANE_QUAD 1
using LaneQuad = xsimd::batch<float, xsimd::sse2>;
 #elif XSIMD_WITH_NEON
  #define SORVEL_LANE_QUAD 1
using LaneQuad = xsimd::batch<float, xsimd::neon>;
 #endif
#endif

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

// The same interpolation split in two: where a position falls (worked out
// once per sample for the lanes, which read the same positions) and the
// read of one table there. Entries lower and upper at fraction frac; at or
// beyond the end both are the last entry, for negative or NaN positions the
// first (read as that entry plus 0 x 0).
struct Tap
{
    int lower = 0;
    int upper = 0;
    float frac = 0.0f;

    static Tap at (float x) noexcept
    {
        if (x >= (float) ShapeTable::lastIndex)
            return { ShapeTable::lastIndex, ShapeTable::lastIndex, 0.0f };
        if (! (x >= 0.0f))
            return {};
        const int k = (int) x;
        return { k, k + 1, x - (float) k };
    }

    float read (const ShapeTable& table) const noexcept
    {
        const float a = table.get (lower);
        const float b = table.get (upper);
        return a + frac * (b - a);
    }
};

// A switched-off lane that has settled at 1 stays exactly at 1: its ramp and
// smoother would reproduce the same values one by one.
inline bool settledOff (const LaneState& lane, bool on) noexcept
{
    return ! on && lane.rampRemaining <= 0 && lane.lastValue == 1.0f
        && lane.smooth1 == 1.0f && lane.smooth2 == 1.0f;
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
    rampWindow.prepare (rampLength);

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

    const bool hostPosition = transport.hasPpq && std::isfinite (transport.ppqPosition);

    if (parameters.loop && transport.isPlaying && (hostPosition || clock.isLocked()))
    {
        if (! hostPosition)
        {
            // The host plays but left this segment's position out: the clock
            // runs on, and the host's next position continues from it.
            clock.coast (b, n);
        }
        else if (clock.follow (transport.ppqPosition, b, n))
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

    const double cycle = effectiveCycle (parameters.cycleBeats);

    // Change ramps. The first segment after prepare has nothing to bridge
    // from: each lane starts at its own value at the segment's first sample
    // (1 for a lane that is off), so a shape that begins low does not start
    // the stream with a ramp down from full level.
    for (int l = 0; l < numLanes; ++l)
    {
        auto& lane = lanes[(size_t) l];
        const bool on = parameters.laneOn[(size_t) l];

        // Later, switching Loop either way moves the cycle position (one-shot
        // holds the end of the shape, loop wraps), so it is bridged like a
        // restart.
        if (! lane.primed)
        {
            lane.startAt (on ? startValue (l, phase, rate, cycle, parameters.loop) : 1.0f);
        }
        else if (restart || on != lane.lastOn || parameters.cycleBeats != lane.lastCycle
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
    // The picture follows the timeline the lanes play on: the host's while it
    // plays (kept while it stops), or the engine's own clock where there is
    // no host transport to stop.
    const bool timelineRuns = transport.isPlaying || ! transport.hasTransport;
    const bool tracing = trace.beginSegment (parameters.cycleBeats, parameters.loop, timelineRuns, trig, rate);
    const bool anyLaneOn = parameters.laneOn[0] || parameters.laneOn[1] || parameters.laneOn[2];

    float positions[chunkLength];
    float laneValues[numLanes][chunkLength];
    float dry[maxChannels][chunkLength];
    float wetAmount[chunkLength];

    for (int start = 0; start < n; start += chunkLength)
    {
        const int len = (n - start) < chunkLength ? (n - start) : chunkLength;
        const double chunkPhase = (double) start * rate + phase;

        if (anyLaneOn)
            kernels->tablePositions (chunkPhase, rate, cycle, parameters.loop, len, positions);

        renderLanes (parameters, positions, len, a, laneValues);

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

    for (auto& lane : lanes)
    {
        const double q = phase / cycle;
        const double shown = parameters.loop ? q - std::floor (q) : clampUnit (q);
        lane.displayPhase.store ((float) shown, std::memory_order_relaxed);
        lane.displayValue.store (lane.smooth2, std::memory_order_relaxed);
    }
}

float EnvelopeEngine::startValue (int laneIndex, double segmentPhase, double beatsPerSample, double cycle,
                                 bool loop) noexcept
{
    // The same position and table read as the segment's first sample.
    float position = 0.0f;
    kernels->tablePositions (segmentPhase, beatsPerSample, cycle, loop, 1, &position);
    return lookup (tables[(size_t) laneIndex], position);
}

void EnvelopeEngine::renderLane (int laneIndex, const ParameterSnapshot& parameters, double chunkPhase,
                                 double b, int len, float a, float* out) noexcept
{
    const bool on = parameters.laneOn[(size_t) laneIndex];
    float positions[chunkLength];
    if (on)
        kernels->tablePositions (chunkPhase, b, effectiveCycle (parameters.cycleBeats), parameters.loop, len, positions);
    renderLaneAt (laneIndex, on, positions, len, a, out);
}

void EnvelopeEngine::renderLaneAt (int laneIndex, bool on, const float* positions, int len,
                                   float a, float* out) noexcept
{
    auto& lane = lanes[(size_t) laneIndex];

    if (settledOff (lane, on))
    {
        for (int i = 0; i < len; ++i)
            out[i] = 1.0f;
        return;
    }

    const ShapeTable& table = tables[(size_t) laneIndex];

    // The table value of sample i of this chunk (1 for a lane that is off).
    // Read inside the smoothing loops so that the out-of-order core overlaps
    // it with the smoother's serial recursion.
    const auto tableValue = [&] (int i) noexcept { return on ? lookup (table, positions[i]) : 1.0f; };

    const float rampFrom = lane.rampFrom;

    int remaining = lane.rampRemaining;
    float v = lane.lastValue;
    float s1 = lane.smooth1;
    float s2 = lane.smooth2;
    int i = 0;

    for (; i < len && remaining > 0; ++i)
    {
        const float w = rampWindow.weight (remaining);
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

void EnvelopeEngine::renderLanes (const ParameterSnapshot& parameters, const float* positions, int len,
                                  float a, float (*out)[chunkLength]) noexcept
{
#if SORVEL_LANE_QUAD
    int moving = 0;
    for (int l = 0; l < numLanes; ++l)
        moving += settledOff (lanes[(size_t) l], parameters.laneOn[(size_t) l]) ? 0 : 1;

    if (moving >= 2)
    {
        const bool anyOn = parameters.laneOn[0] || parameters.laneOn[1] || parameters.laneOn[2];
        const auto tapAt = [anyOn, positions] (int i) noexcept { return anyOn ? Tap::at (positions[i]) : Tap {}; };

        // The ramped samples of each lane first, into out (1 for a lane that
        // is off)...
        bool on[numLanes];
        int rampEnd[numLanes];
        float last[numLanes];
        for (int l = 0; l < numLanes; ++l)
        {
            auto& lane = lanes[(size_t) l];
            on[l] = parameters.laneOn[(size_t) l];
            const ShapeTable& table = tables[(size_t) l];
            const float from = lane.rampFrom;
            int remaining = lane.rampRemaining;
            int i = 0;

            for (; i < len && remaining > 0; ++i)
            {
                const float w = rampWindow.weight (remaining);
                --remaining;
                out[l][i] = from + ((on[l] ? tapAt (i).read (table) : 1.0f) - from) * w;
            }

            rampEnd[l] = i;
            last[l] = lane.lastValue;
            lane.rampRemaining = remaining;
        }

        // ...then the three smoothers as the first three elements of one
        // vector, with the table reads of the samples past the ramps in the
        // same loop (they do not depend on the smoothers, so the processor
        // overlaps them with the smoothers' serial recursion).
        auto& l0 = lanes[0];
        auto& l1 = lanes[1];
        auto& l2 = lanes[2];
        LaneQuad s1 { l0.smooth1, l1.smooth1, l2.smooth1, 1.0f };
        LaneQuad s2 { l0.smooth2, l1.smooth2, l2.smooth2, 1.0f };
        const LaneQuad coefficient (a);
        const ShapeTable& t0 = tables[0];
        const ShapeTable& t1 = tables[1];
        const ShapeTable& t2 = tables[2];
        alignas (16) float result[4];

        for (int i = 0; i < len; ++i)
        {
            const Tap tap = tapAt (i);
            last[0] = i < rampEnd[0] ? out[0][i] : on[0] ? tap.read (t0) : 1.0f;
            last[1] = i < rampEnd[1] ? out[1][i] : on[1] ? tap.read (t1) : 1.0f;
            last[2] = i < rampEnd[2] ? out[2][i] : on[2] ? tap.read (t2) : 1.0f;
            const LaneQuad v { last[0], last[1], last[2], 1.0f };
            s1 = s1 + (v - s1) * coefficient;
            s2 = s2 + (s1 - s2) * coefficient;
            s2.store_aligned (result);
            out[0][i] = result[0];
            out[1][i] = result[1];
            out[2][i] = result[2];
        }

        l0.lastValue = last[0];
        l1.lastValue = last[1];
        l2.lastValue = last[2];
        alignas (16) float state[4];
        s1.store_aligned (state);
        l0.smooth1 = state[0];
        l1.smooth1 = state[1];
        l2.smooth1 = state[2];
        s2.store_aligned (state);
        l0.smooth2 = state[0];
        l1.smooth2 = state[1];
        l2.smooth2 = state[2];
        return;
    }
#endif

    for (int l = 0; l < numLanes; ++l)
        renderLaneAt (l, parameters.laneOn[(size_t) l], positions, len, a, out[l]);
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
                            startSample, numSamples, sampleRate, *kernels);
    else
        filters[1].process (SweepFilter::Kind::highPass, laneOn, parameters.hpFreq, parameters.hpRes,
                            parameters.hpSlope24, envelopeValues, channels, numChannels,
                            startSample, numSamples, sampleRate, *kernels);
}

// Envelope engine: clock, change ramps, smoother, Volume gain, Dry/Wet glide
// and display values, checked against a plain per-sample reference model.

#include <gtest/gtest.h>

#include "EnvelopeEngine.h"

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
constexpr int tableSize = ShapeTable::size;

// --------------------------------------------------------------- reference
// A deliberately plain model of one lane: per global sample index, the raw
// table value, an optional restart of the change ramp and the smoother. The
// stream's first sample starts the lane at its value (no ramp, smoother
// settled there).
struct RefLane
{
    float rampFrom = 1.0f, last = 1.0f, s1 = 1.0f, s2 = 1.0f;
    int remaining = 0;
    bool started = false;

    float next (float raw, bool restart, int rampLen, float a)
    {
        if (! started)
        {
            started = true;
            rampFrom = last = s1 = s2 = raw;
        }
        else if (restart)
        {
            rampFrom = last;
            remaining = rampLen;
        }
        float v = raw;
        if (remaining > 0)
        {
            const float t = (float) remaining / (float) rampLen;
            const float w = 0.5f - 0.5f * std::cos ((1.0f - t) * 3.1415927f);
            --remaining;
            v = rampFrom + (v - rampFrom) * w;
        }
        last = v;
        s1 += (v - s1) * a;
        s2 += (s1 - s2) * a;
        return s2;
    }
};

float refLookup (const std::vector<float>& table, double cyclePos, bool loop)
{
    double x = loop ? cyclePos - std::floor (cyclePos) : std::min (std::max (cyclePos, 0.0), 1.0);
    const float scaled = (float) x * 4096.0f;
    const int k = (int) std::floor (scaled);
    if (k >= 4096)
        return table[4096];
    return table[(size_t) k] + (scaled - (float) k) * (table[(size_t) k + 1] - table[(size_t) k]);
}

void loadTable (EnvelopeEngine& engine, int lane, const std::vector<float>& values)
{
    for (int j = 0; j < tableSize; ++j)
        engine.tables[(size_t) lane].set (j, values[(size_t) j]);
}

std::vector<float> rampTable (float from, float to)
{
    std::vector<float> t ((size_t) tableSize);
    for (int j = 0; j < tableSize; ++j)
        t[(size_t) j] = from + (to - from) * (float) j / 4096.0f;
    return t;
}

ParameterSnapshot volumeOnly (bool loop, float smoothMs, double cycleBeats = 1.0)
{
    ParameterSnapshot p;
    p.loop = loop;
    p.smoothMs = smoothMs;
    p.cycleBeats = cycleBeats;
    p.mix = 1.0f;
    p.laneOn = { true, false, false };
    return p;
}

// Renders one segment of a mono buffer of ones; the output is the Volume lane.
void renderOnes (EnvelopeEngine& engine, std::vector<float>& out, int n,
                 const TransportInfo& transport, const ParameterSnapshot& p)
{
    std::vector<float> buffer ((size_t) n, 1.0f);
    float* channels[] = { buffer.data() };
    engine.render (channels, 1, n, transport, p);
    out.insert (out.end(), buffer.begin(), buffer.end());
}

void expectMatches (const std::vector<float>& actual, const std::vector<float>& expected, float tolerance)
{
    ASSERT_EQ (actual.size(), expected.size());
    int reported = 0;
    for (size_t s = 0; s < actual.size() && reported < 5; ++s)
        if (! (std::abs (actual[s] - expected[s]) <= tolerance))
        {
            ADD_FAILURE() << "sample " << s << ": engine " << actual[s] << ", reference " << expected[s];
            ++reported;
        }
}
} // namespace

// ---------------------------------------------------------------- constants

TEST (EnvelopeEngineConstants, RampLengthIsEightMillisecondsRoundedAtLeastOne)
{
    const struct { double rate; int expected; } cases[] = {
        { 44100.0, 353 }, { 48000.0, 384 }, { 96000.0, 768 }, { 8000.0, 64 }, { 100.0, 1 },
        { 0.0, 353 }, { -48000.0, 353 }, { std::nan (""), 353 }, { HUGE_VAL, 353 },
    };
    for (const auto& c : cases)
    {
        EnvelopeEngine engine;
        engine.prepare (c.rate);
        EXPECT_EQ (engine.rampLength, c.expected) << "rate " << c.rate;
    }
}

TEST (EnvelopeEngineConstants, SmoothingCoefficient)
{
    EXPECT_NEAR (EnvelopeEngine::smoothingCoefficient (3.0f, 44100.0), 0.025077, 5e-7);
    EXPECT_NEAR (EnvelopeEngine::smoothingCoefficient (30.0f, 44100.0), 0.0025365, 5e-8);
    EXPECT_EQ (EnvelopeEngine::smoothingCoefficient (0.01f, 44100.0), 1.0f);
    EXPECT_EQ (EnvelopeEngine::smoothingCoefficient (0.0f, 44100.0), 1.0f);
    EXPECT_EQ (EnvelopeEngine::smoothingCoefficient (std::nanf (""), 44100.0), 1.0f);
    EXPECT_LT (EnvelopeEngine::smoothingCoefficient (std::nextafter (0.01f, 1.0f), 44100.0), 1.0f);
}

// The ramp is observable as the number of samples that differ from both the
// old and the new value when a lane is switched (smoothing off).
TEST (EnvelopeEngineRamp, LaneSwitchGlidesOverExactlyTheRampLength)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0, 8000.0, 100.0 })
    {
        SCOPED_TRACE (rate);
        EnvelopeEngine engine;
        engine.prepare (rate);
        loadTable (engine, 0, std::vector<float> ((size_t) tableSize, 0.25f));
        const int rampLen = EnvelopeEngine::rampLengthFor (rate);
        const int total = rampLen + 200;

        TransportInfo transport;
        auto p = volumeOnly (true, 0.0f);

        // The first segment after prepare: a switched-off lane is exactly 1.
        p.laneOn[0] = false;
        std::vector<float> start;
        renderOnes (engine, start, 100, transport, p);
        for (float v : start)
            ASSERT_EQ (v, 1.0f);

        p.laneOn[0] = true;
        std::vector<float> on;
        renderOnes (engine, on, total, transport, p); // 1.0 (off) -> 0.25
        EXPECT_EQ (on[0], 1.0f);
        int ramped = 0;
        for (float v : on)
            ramped += v != 0.25f ? 1 : 0;
        EXPECT_EQ (ramped, rampLen);
        EXPECT_EQ (on[(size_t) rampLen], 0.25f);

        p.laneOn[0] = false;
        std::vector<float> off;
        renderOnes (engine, off, total, transport, p); // 0.25 -> 1.0
        EXPECT_EQ (off[0], 0.25f);
        int gliding = 0;
        for (size_t s = 0; s < off.size(); ++s)
        {
            gliding += off[s] != 1.0f ? 1 : 0;
            if (s > 0 && (int) s < rampLen)
            {
                EXPECT_GE (off[s], off[s - 1]); // a monotonic half cosine
            }
        }
        EXPECT_EQ (gliding, rampLen);
    }
}

// Every discontinuity the engine knows of starts the ramp from the value the
// lane had at the previous sample, exactly.
TEST (EnvelopeEngineRamp, EveryRestartStartsFromThePreviousValue)
{
    enum class Cause { retrigger, cycleChange, laneSwitchedOff, transportJump };
    for (const Cause cause : { Cause::retrigger, Cause::cycleChange, Cause::laneSwitchedOff, Cause::transportJump })
    {
        SCOPED_TRACE ((int) cause);
        EnvelopeEngine engine;
        engine.prepare (48000.0);
        loadTable (engine, 0, rampTable (0.1f, 0.9f));

        TransportInfo transport;
        transport.isPlaying = true;
        transport.hasPpq = true;
        transport.ppqPosition = 0.0;
        const double b = 120.0 / (48000.0 * 60.0);
        auto p = volumeOnly (true, 0.0f);

        std::vector<float> out;
        for (int block = 0; block < 20; ++block)
        {
            transport.ppqPosition = block * 512 * b;
            renderOnes (engine, out, 512, transport, p);
        }
        const float before = out.back();

        transport.ppqPosition = 20 * 512 * b;
        switch (cause)
        {
            case Cause::retrigger: engine.retriggerPending = true; break;
            case Cause::cycleChange: p.cycleBeats = 0.5; break;
            case Cause::laneSwitchedOff: p.laneOn[0] = false; break;
            case Cause::transportJump: transport.ppqPosition += 0.051; break;
        }
        std::vector<float> after;
        renderOnes (engine, after, 512, transport, p);
        EXPECT_EQ (after[0], before);
        EXPECT_NE (after[1], before);
    }
}

// Switching Loop moves the cycle position at once (one-shot holds the end
// of the shape where the loop had wrapped, and the other way round). Smooth 0,
// a straight rising shape, a DC input of 0.5, the switch at sample 59904 of a
// quarter-note cycle of 24000 samples: the step from about 0.25 to 0.5 (or
// back) is spread over the 8 ms ramp, so no one-sample step is larger than a
// raised cosine of that height over 384 samples takes.
TEST (EnvelopeEngineRamp, SwitchingLoopEitherWayRampsLikeALengthChange)
{
    const double b = 120.0 / (48000.0 * 60.0);

    for (const bool loopBefore : { true, false })
    {
        SCOPED_TRACE (loopBefore ? "loop on -> off" : "loop off -> on");
        EnvelopeEngine engine;
        engine.prepare (48000.0);
        loadTable (engine, 0, rampTable (0.0f, 1.0f));
        auto p = volumeOnly (loopBefore, 0.0f);
        TransportInfo transport;
        transport.isPlaying = transport.hasPpq = loopBefore; // host-synced while looping

        std::vector<float> out;
        auto block = [&] {
            std::vector<float> x (512, 0.5f);
            float* ch[] = { x.data() };
            transport.ppqPosition = (double) out.size() * b;
            engine.render (ch, 1, 512, transport, p);
            out.insert (out.end(), x.begin(), x.end());
        };

        while (out.size() < 59904)
            block();
        const float before = out.back();
        p.loop = ! loopBefore;
        for (int k = 0; k < 4; ++k)
            block();

        EXPECT_NEAR (before, loopBefore ? 0.248f : 0.5f, 0.001f);
        const float after = out[59904 + 384]; // the first sample past the ramp
        EXPECT_NEAR (after, loopBefore ? 0.5f : 0.256f, 0.001f);
        EXPECT_EQ (out[59904], before) << "the ramp starts from the previous value";

        const float rampStep = std::abs (after - before) * 3.1415927f / (2.0f * 384.0f);
        float largest = 0.0f;
        for (size_t s = 59904; s < out.size(); ++s)
            largest = std::max (largest, std::abs (out[s] - out[s - 1]));
        EXPECT_LE (largest, rampStep + 3e-5f); // plus the shape's own slope
        EXPECT_LT (largest, 0.0011f);
    }
}

TEST (EnvelopeEngineRamp, TransportWithinToleranceDoesNotRestart)
{
    EnvelopeEngine engine;
    engine.prepare (48000.0);
    loadTable (engine, 0, rampTable (0.1f, 0.9f));
    TransportInfo transport;
    transport.isPlaying = transport.hasPpq = true;
    const double b = 120.0 / (48000.0 * 60.0);
    const auto p = volumeOnly (true, 0.0f);

    std::vector<float> out;
    for (int block = 0; block < 4; ++block)
    {
        transport.ppqPosition = block * 512 * b + (block == 3 ? 0.049 : 0.0);
        renderOnes (engine, out, 512, transport, p);
    }
    // Without a ramp the lane reads the table at the host's position straight away.
    const auto table = rampTable (0.1f, 0.9f);
    EXPECT_EQ (out[3 * 512], refLookup (table, 3 * 512 * b + 0.049, true));
    EXPECT_EQ (engine.anchorPpq, 0.0);
}

// --------------------------------------------------------- one-shot playback

// A note-on at sample 200 of a 512-sample block, 120 bpm, 48000 Hz, cycle of
// one quarter note (24000 samples), Loop off.
TEST (EnvelopeEngineOneShot, NoteOnInsideABlock)
{
    EnvelopeEngine engine;
    engine.prepare (48000.0);
    const auto table = rampTable (0.2f, 0.8f);
    loadTable (engine, 0, table);

    TransportInfo transport;
    transport.isPlaying = true;
    transport.hasPpq = true;
    const auto p = volumeOnly (false, 0.0f);
    const double b = 120.0 / (48000.0 * 60.0);

    std::vector<float> out;
    renderOnes (engine, out, 512, transport, p);
    transport.ppqPosition = 512 * b;
    renderOnes (engine, out, 200, transport, p);
    engine.retriggerPending = true;
    transport.ppqPosition = 712 * b;
    renderOnes (engine, out, 312, transport, p);

    const size_t trig = 712;
    EXPECT_EQ (out[trig], out[trig - 1]) << "the ramp starts from the previous value";
    EXPECT_LT (out[trig + 1], out[trig]) << "and heads for the start of the curve";
    EXPECT_FALSE (engine.retriggerPending);
    EXPECT_EQ (engine.lanes[0].getDisplayPhase(), (float) (0.0 + 312.0 * b));
    EXPECT_EQ (engine.lanes[0].getDisplayValue(), out.back());
    for (int l = 1; l < 3; ++l)
    {
        EXPECT_EQ (engine.lanes[(size_t) l].getDisplayPhase(), (float) (312.0 * b)) << "all lanes share the clock";
        EXPECT_EQ (engine.lanes[(size_t) l].getDisplayValue(), 1.0f) << "an off lane shows 1";
    }

    // Run on well past the end of the cycle.
    for (int block = 2; block < 50; ++block)
    {
        transport.ppqPosition = block * 512 * b;
        renderOnes (engine, out, 512, transport, p);
    }
    EXPECT_LT (out[trig + 23999], table[4096]);
    for (size_t s = trig + 24000; s < out.size(); ++s)
        ASSERT_EQ (out[s], table[4096]) << "holds the last entry, sample " << s;
    EXPECT_EQ (engine.lanes[0].getDisplayPhase(), 1.0f);

    // The scenario sample by sample (smoothing off: ramped table values).
    std::vector<float> expected;
    RefLane ref;
    const int rampLen = 384;
    for (size_t s = 0; s < out.size(); ++s)
    {
        const double since = s < trig ? (double) s : (double) (s - trig);
        const bool restart = s == trig; // the note-on
        expected.push_back (ref.next (refLookup (table, since * b / 1.0, false), restart, rampLen, 1.0f));
    }
    expectMatches (out, expected, 1e-6f);
}

TEST (EnvelopeEngineOneShot, SmoothedScenarioMatchesReference)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        EnvelopeEngine engine;
        engine.prepare (rate);
        std::vector<float> table ((size_t) tableSize);
        for (int j = 0; j < tableSize; ++j) // a step in the middle and a slope: both ramp and smoother show
            table[(size_t) j] = j < 2048 ? 0.9f - 0.3f * (float) j / 2048.0f : 0.1f + 0.2f * (float) (j - 2048) / 2048.0f;
        loadTable (engine, 0, table);

        const double bpm = 137.0;
        const double b = bpm / (rate * 60.0);
        const double cycle = 0.5;
        TransportInfo transport;
        transport.bpm = bpm;
        const auto p = volumeOnly (false, 3.0f, cycle);
        const float a = EnvelopeEngine::smoothingCoefficient (3.0f, rate);

        // Segments as a processor would cut them around note-ons.
        const std::vector<int> triggers = { 777, 5000, 5001, 31000 };
        const int total = 40000, blockSize = 480;
        std::vector<float> out;
        size_t nextTrigger = 0;
        for (int start = 0; start < total; start += blockSize)
        {
            int s = start;
            const int end = std::min (start + blockSize, total);
            while (s < end)
            {
                int segEnd = end;
                if (nextTrigger < triggers.size() && triggers[nextTrigger] < end)
                    segEnd = triggers[nextTrigger];
                if (segEnd == s)
                {
                    engine.retriggerPending = true;
                    ++nextTrigger;
                    continue;
                }
                renderOnes (engine, out, segEnd - s, transport, p);
                s = segEnd;
            }
        }

        std::vector<float> expected;
        RefLane ref;
        int lastTrigger = 0;
        for (int s = 0; s < total; ++s)
        {
            bool restart = false;
            for (int t : triggers)
                if (t == s)
                {
                    restart = true;
                    lastTrigger = s;
                }
            expected.push_back (ref.next (refLookup (table, (s - lastTrigger) * b / cycle, false),
                                          restart, EnvelopeEngine::rampLengthFor (rate), a));
        }
        expectMatches (out, expected, 1e-6f);
    }
}

TEST (EnvelopeEngineOneShot, EmptyRenderKeepsAPendingRetrigger)
{
    EnvelopeEngine engine;
    engine.prepare (48000.0);
    const auto p = volumeOnly (false, 0.0f);
    TransportInfo transport;
    std::vector<float> out;
    renderOnes (engine, out, 1000, transport, p);
    const double phaseBefore = engine.phase;

    engine.retriggerPending = true;
    engine.render (nullptr, 0, 0, transport, p);
    EXPECT_TRUE (engine.retriggerPending);
    EXPECT_EQ (engine.phase, phaseBefore);

    renderOnes (engine, out, 1, transport, p);
    EXPECT_FALSE (engine.retriggerPending);
    EXPECT_EQ (engine.phase, 1.0 * (120.0 / (48000.0 * 60.0)));
}

// ------------------------------------------------------------ loop playback

// Host plays from ppq 0; a note-on at ppq 2.5; the host loops back to 0; the
// host stops and the engine's own clock runs on. With 44100 Hz and a tempo of
// 2646000 / 32768 bpm one quarter note is exactly 32768 samples, so every
// position is exact and the cycle starts can be asserted to the sample.
TEST (EnvelopeEngineLoop, HostSyncedCyclesRetriggerLoopBackAndStop)
{
    struct Case { double rate, bpm; float smoothMs; float tolerance; };
    const Case cases[] = {
        { 44100.0, 2646000.0 / 32768.0, 0.0f, 0.0f },
        { 44100.0, 120.0, 0.0f, 1e-6f },
        { 48000.0, 120.0, 3.0f, 1e-6f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bpm);
        EnvelopeEngine engine;
        engine.prepare (c.rate);
        // With exact positions a sawtooth shows each cycle start to the sample;
        // otherwise a triangle, continuous across the wrap, so that rounding of
        // a position right at a cycle start cannot flip between its ends.
        std::vector<float> table = rampTable (0.0f, 1.0f);
        if (c.tolerance > 0.0f)
            for (int j = 0; j < tableSize; ++j)
                table[(size_t) j] = 1.0f - std::abs (1.0f - (float) j / 2048.0f);
        loadTable (engine, 0, table);

        const double b = c.bpm / (c.rate * 60.0);
        const auto p = volumeOnly (true, c.smoothMs, 1.0);
        const int blockSize = 500;
        const int trigger = (int) std::lround (2.5 / b);   // ppq 2.5
        const int loopBack = 400 * blockSize;              // ppq falls back to 0 here
        const int stop = 500 * blockSize;                  // host stops here
        const int total = 560 * blockSize;

        TransportInfo transport;
        transport.bpm = c.bpm;
        transport.hasPpq = true;
        std::vector<float> out;
        for (int start = 0; start < total; start += blockSize)
        {
            transport.isPlaying = start < stop;
            const double blockPpq = (start < loopBack ? start : start - loopBack) * b;
            if (trigger >= start && trigger < start + blockSize)
            {
                transport.ppqPosition = blockPpq;
                if (trigger > start)
                    renderOnes (engine, out, trigger - start, transport, p);
                engine.retriggerPending = true;
                transport.ppqPosition = blockPpq + (trigger - start) * b;
                renderOnes (engine, out, start + blockSize - trigger, transport, p);
            }
            else
            {
                transport.ppqPosition = blockPpq;
                renderOnes (engine, out, blockSize, transport, p);
            }
            if (start + blockSize == trigger + 10 * blockSize)
            {
                EXPECT_EQ (engine.anchorPpq, trigger * b);
            }
            if (start == loopBack)
            {
                EXPECT_EQ (engine.anchorPpq, 0.0);
            }
        }

        std::vector<float> expected;
        RefLane ref;
        const float a = EnvelopeEngine::smoothingCoefficient (c.smoothMs, c.rate);
        for (int s = 0; s < total; ++s)
        {
            double ppq = (s < loopBack ? s : s - loopBack) * b;
            const double anchor = (s >= trigger && s < loopBack) ? trigger * b : 0.0;
            const bool restart = s == trigger || s == loopBack;
            expected.push_back (ref.next (refLookup (table, (ppq - anchor) / 1.0, true), restart,
                                          engine.rampLength, a));
        }
        expectMatches (out, expected, c.tolerance);

        if (c.tolerance == 0.0f)
        {
            // Cycle starts read entry 0 exactly: at ppq 1 and 2, then 3.5, 4.5, ... after the
            // note-on at 2.5, at 1 again after the loop-back, and 2 with the host stopped.
            for (int s : { 32768, 2 * 32768, trigger + 32768, trigger + 2 * 32768, trigger + 3 * 32768,
                           loopBack + 32768, loopBack + 2 * 32768 })
            {
                EXPECT_EQ (out[(size_t) s], 0.0f) << "cycle start at sample " << s;
                EXPECT_GT (out[(size_t) s - 1], 0.99f);
            }
        }
    }
}

// --------------------------------------------------------------- Dry / Wet

TEST (EnvelopeEngineMix, FullWetToDryFadesLinearlyOverTwentyMillisecondsWhateverTheSplit)
{
    constexpr int glide = 960; // 20 ms at 48 kHz

    for (const int firstSegment : { 512, 300, 1, 2000 })
    {
        SCOPED_TRACE (firstSegment);
        EnvelopeEngine engine;
        engine.prepare (48000.0);
        ASSERT_EQ (engine.mixGlide.length, glide);
        loadTable (engine, 0, std::vector<float> ((size_t) tableSize, 0.25f));
        auto p = volumeOnly (true, 0.0f);
        TransportInfo transport;

        auto input = [] (int s) { return std::sin (0.01f * (float) s) + 0.5f; };
        auto run = [&] (int n, int offset) {
            std::vector<float> l ((size_t) n), r ((size_t) n);
            for (int j = 0; j < n; ++j)
            {
                l[(size_t) j] = input (offset + j);
                r[(size_t) j] = -2.0f * input (offset + j);
            }
            float* ch[] = { l.data(), r.data() };
            engine.render (ch, 2, n, transport, p);
            return std::make_pair (l, r);
        };

        run (2048, 0); // ramp settles: wet = 0.25 x dry
        p.mix = 0.0f;
        std::vector<float> left, right;
        for (int done = 0, n = firstSegment; done < 3000; done += n, n = 512)
        {
            const auto part = run (n, 2048 + done);
            left.insert (left.end(), part.first.begin(), part.first.end());
            right.insert (right.end(), part.second.begin(), part.second.end());
        }

        for (int j = 0; j < glide; ++j)
        {
            const float dry = input (2048 + j);
            const float g = 1.0f - (float) (j + 1) / (float) glide;
            EXPECT_NEAR (left[(size_t) j], dry * (0.25f * g + (1.0f - g)), 6e-5f) << j;
            EXPECT_NEAR (right[(size_t) j], -2.0f * dry * (0.25f * g + (1.0f - g)), 1.2e-4f) << j;
        }
        EXPECT_GT (std::abs (left[glide - 2] - input (2048 + glide - 2)), 1e-4f) << "still gliding one sample before the end";
        for (size_t j = glide - 1; j < left.size(); ++j)
        {
            ASSERT_EQ (left[j], input (2048 + (int) j)) << "fully dry from the glide's last sample on, " << j;
            ASSERT_EQ (right[j], -2.0f * input (2048 + (int) j));
        }
    }
}

// A full-scale Dry/Wet jump (wet silenced by the Volume lane, dry at full
// scale) split into segments exactly as the processor splits a host block at
// a note-on: no one-sample step above 1 % of full scale, whatever the host's
// block size and wherever the note falls. A new target in the middle of a
// glide turns back from where the glide is.
TEST (EnvelopeEngineMix, FullScaleJumpNeverStepsMoreThanOnePercentWhateverTheSplit)
{
    constexpr int noNote = -1;

    for (const int blockSize : { 1, 7, 64, 512, 4096 })
        for (const int note : { noNote, 0, 1, blockSize - 1 })
            for (const float from : { 1.0f, 0.0f })
            {
                SCOPED_TRACE (::testing::Message() << "block " << blockSize << ", note at " << note << ", mix from " << from);
                EnvelopeEngine engine;
                engine.prepare (48000.0);
                loadTable (engine, 0, std::vector<float> ((size_t) tableSize, 0.0f));
                auto p = volumeOnly (true, 0.0f);
                p.mix = from;
                TransportInfo transport;

                std::vector<float> out;
                auto block = [&] (bool withNote) {
                    std::vector<float> x ((size_t) blockSize, 1.0f);
                    float* ch[] = { x.data() };
                    int segmentStart = 0;
                    if (withNote && note != noNote)
                    {
                        if (note > 0)
                        {
                            engine.render (ch, 1, note, transport, p);
                            segmentStart = note;
                        }
                        engine.retriggerPending = true;
                    }
                    float* rest[] = { x.data() + segmentStart };
                    engine.render (rest, 1, blockSize - segmentStart, transport, p);
                    out.insert (out.end(), x.begin(), x.end());
                };

                while (out.size() < 2048)
                    block (false);
                ASSERT_EQ (out.back(), 1.0f - from);

                const size_t jump = out.size();
                p.mix = 1.0f - from;
                block (true);
                while (out.size() < jump + 400)
                    block (false);
                p.mix = from; // back again during the glide
                block (true);
                const size_t turn = out.size();
                while (out.size() < turn + 4096)
                    block (false);
                EXPECT_EQ (out.back(), 1.0f - from);

                float largest = 0.0f;
                for (size_t s = 1; s < out.size(); ++s)
                    largest = std::max (largest, std::abs (out[s] - out[s - 1]));
                EXPECT_LE (largest, 0.01f);
                EXPECT_GT (largest, 0.0f);
                EXPECT_NE (out[jump - 1], out[jump]) << "the glide starts at the first sample of the new setting";
            }
}

TEST (EnvelopeEngineMix, FirstCallAfterPrepareStartsAtItsTargetAndOutOfRangeIsClamped)
{
    const struct { float mix; float expectedWet; } cases[] = {
        { 0.5f, 0.5f }, { -3.0f, 0.0f }, { 7.0f, 1.0f }, { std::nanf (""), 0.0f },
    };
    for (const auto& c : cases)
    {
        EnvelopeEngine engine;
        engine.prepare (48000.0);
        loadTable (engine, 0, std::vector<float> ((size_t) tableSize, 0.0f));
        auto p = volumeOnly (true, 0.0f);
        p.mix = c.mix;
        TransportInfo transport;
        std::vector<float> x (600, 2.0f);
        float* ch[] = { x.data() };
        engine.render (ch, 1, 600, transport, p);
        EXPECT_EQ (engine.mixGlide.current, c.expectedWet) << c.mix;
        // Once the gain has ramped to 0 the output is the dry part alone, from
        // the first sample on (no glide from 100 %).
        EXPECT_EQ (x[599], 2.0f * (1.0f - c.expectedWet)) << c.mix;
    }
}

// ------------------------------------------------------------------ channels

TEST (EnvelopeEngineChannels, MonoUsesChannelStateZeroOnlyAndAThirdChannelIsLeftAlone)
{
    ParameterSnapshot p;
    p.laneOn = { true, true, true };
    p.mix = 0.5f;
    TransportInfo transport;

    EnvelopeEngine mono;
    mono.prepare (48000.0);
    loadTable (mono, 1, std::vector<float> ((size_t) tableSize, 0.3f));
    loadTable (mono, 2, std::vector<float> ((size_t) tableSize, 0.3f));
    std::vector<float> m (1000);
    for (size_t j = 0; j < m.size(); ++j)
        m[j] = std::sin (0.3f * (float) j);
    float* monoCh[] = { m.data() };
    mono.render (monoCh, 1, (int) m.size(), transport, p);
    for (const auto& f : mono.filters)
    {
        EXPECT_TRUE (f.active);
        EXPECT_NE (f.channels[0][0].s1, 0.0);
        for (const auto& section : f.channels[1])
        {
            EXPECT_EQ (section.s1, 0.0);
            EXPECT_EQ (section.s2, 0.0);
        }
    }

    // The same signal on the first of three channels: channel 0 comes out
    // identical to the mono run, channel 2 untouched.
    EnvelopeEngine multi;
    multi.prepare (48000.0);
    loadTable (multi, 1, std::vector<float> ((size_t) tableSize, 0.3f));
    loadTable (multi, 2, std::vector<float> ((size_t) tableSize, 0.3f));
    std::vector<float> c0 (1000), c1 (1000), c2 (1000);
    for (size_t j = 0; j < c0.size(); ++j)
    {
        c0[j] = std::sin (0.3f * (float) j);
        c1[j] = 0.5f;
        c2[j] = (float) j;
    }
    float* multiCh[] = { c0.data(), c1.data(), c2.data() };
    multi.render (multiCh, 3, 1000, transport, p);
    EXPECT_EQ (c0, m);
    EXPECT_NE (c1, std::vector<float> (1000, 0.5f));
    for (size_t j = 0; j < c2.size(); ++j)
        ASSERT_EQ (c2[j], (float) j);
}

// ------------------------------------------------------------- concurrency

// The message thread rewrites a table and the editor polls the display values
// while audio renders (run under ThreadSanitizer too).
TEST (EnvelopeEngineConcurrency, TableWritesAndDisplayReadsDuringRender)
{
    EnvelopeEngine engine;
    engine.prepare (48000.0);
    ParameterSnapshot p;
    p.laneOn = { true, true, true };
    TransportInfo transport;
    std::atomic<bool> done { false };

    std::thread writer ([&] {
        for (int round = 0; ! done.load(); ++round)
            for (int j = 0; j < tableSize; ++j)
                engine.tables[(size_t) (round % 3)].set (j, (float) ((j + round) % 7) / 7.0f);
    });
    std::atomic<int> outOfRange { 0 };
    std::thread reader ([&] {
        while (! done.load())
            for (const auto& lane : engine.lanes)
            {
                const float phase = lane.getDisplayPhase(), value = lane.getDisplayValue();
                if (! (phase >= 0.0f && phase <= 1.0f && value >= 0.0f && value <= 1.0f))
                    ++outOfRange;
            }
    });

    std::vector<float> l (512, 0.5f), r (512, -0.5f);
    float* ch[] = { l.data(), r.data() };
    for (int block = 0; block < 300; ++block)
        engine.render (ch, 2, 512, transport, p);
    done = true;
    writer.join();
    reader.join();
    EXPECT_EQ (outOfRange.load(), 0);
    for (const auto& lane : engine.lanes)
    {
        EXPECT_GE (lane.getDisplayValue(), 0.0f);
        EXPECT_LE (lane.getDisplayValue(), 1.0f);
    }
}

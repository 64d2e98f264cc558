// The first segment after prepare: every lane starts at its own value at the
// segment's start position instead of ramping down from 1, so a shape that
// begins low (a fade-in, a pump, a closed filter) starts a stream without a
// blip at full level. Later restarts still ramp.

#include <gtest/gtest.h>

#include "ChunkKernels.h"
#include "EnvelopeEngine.h"
#include "RealTimeWatch.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double bpm = 120.0;
constexpr double cycleBeats = 1.0;  // 24000 samples
constexpr double beatsPerSample = bpm / (sampleRate * 60.0);
constexpr int rampSamples = 384;    // 8 ms at 48 kHz
constexpr double restartPosition = 0.8125; // cycle position of the later retrigger

using Shape = std::function<float (double)>;

enum class Mode
{
    loopPlayingFromZero,
    loopPlayingMidCycle,
    loopStopped,
    oneShotBeforeANote,
    oneShotNoteAtStart
};

const char* modeName (Mode m)
{
    switch (m)
    {
        case Mode::loopPlayingFromZero: return "loop playing from 0";
        case Mode::loopPlayingMidCycle: return "loop playing from mid-cycle";
        case Mode::loopStopped: return "loop stopped";
        case Mode::oneShotBeforeANote: return "one-shot before a note";
        case Mode::oneShotNoteAtStart: return "one-shot, note at the start";
    }
    return "";
}

constexpr double midCyclePpq = 0.3;

double startPosition (Mode m) { return m == Mode::loopPlayingMidCycle ? midCyclePpq / cycleBeats : 0.0; }
int restartSample (Mode m) { return (int) std::lround ((restartPosition - startPosition (m)) * cycleBeats / beatsPerSample); }
bool isLoop (Mode m) { return m != Mode::oneShotBeforeANote && m != Mode::oneShotNoteAtStart; }
bool isPlaying (Mode m) { return m == Mode::loopPlayingFromZero || m == Mode::loopPlayingMidCycle; }

std::vector<float> sampleShape (const Shape& f)
{
    std::vector<float> t ((size_t) ShapeTable::size);
    for (int j = 0; j < ShapeTable::size; ++j)
        t[(size_t) j] = f ((double) j / 4096.0);
    return t;
}

// Plain linear interpolation of a sampled shape at cycle position x.
float valueAt (const std::vector<float>& table, double x, bool loop)
{
    x = loop ? x - std::floor (x) : std::min (std::max (x, 0.0), 1.0);
    const float scaled = (float) x * 4096.0f;
    const int k = (int) scaled;
    if (k >= 4096)
        return table[4096];
    return table[(size_t) k] + (scaled - (float) k) * (table[(size_t) k + 1] - table[(size_t) k]);
}

// Lowest and highest value of the shape over the first `count` samples from x0.
std::pair<float, float> rangeOver (const std::vector<float>& table, double x0, int count, bool loop)
{
    float lo = 2.0f, hi = -2.0f;
    for (int i = 0; i < count; ++i)
    {
        const float v = valueAt (table, x0 + i * beatsPerSample / cycleBeats, loop);
        lo = std::min (lo, v);
        hi = std::max (hi, v);
    }
    return { lo, hi };
}

struct Case
{
    const char* name;
    int lane;           // 0 Volume, 1 Low Pass, 2 High Pass
    Shape shape;
};

// Shapes that begin low. The filter lanes use a tone the closed filter
// removes: high for the Low Pass (base 200 Hz), low for the High Pass (base 4 kHz).
const std::vector<Case>& cases()
{
    static const std::vector<Case> list {
        { "Volume fade-in", 0, [] (double x) { return (float) x; } },
        { "Volume pump", 0, [] (double x) { const double q = 2.0 * x - std::floor (2.0 * x); return (float) (q * q); } },
        { "Volume gate", 0, [] (double x) { return x < 0.6 ? 0.0f : 1.0f; } },
        { "Low Pass closed, opening", 1, [] (double x) { return (float) (x * x); } },
        { "High Pass closed, opening", 2, [] (double x) { return (float) (x * x); } },
    };
    return list;
}

constexpr float lowPassBase = 200.0f, highPassBase = 4000.0f;
constexpr double lowPassTone = 12000.0, highPassTone = 60.0;

float toneSample (int lane, int i)
{
    if (lane == 0)
        return 1.0f;
    const double f = lane == 1 ? lowPassTone : highPassTone;
    return (float) std::sin (2.0 * 3.141592653589793 * f * i / sampleRate);
}

ParameterSnapshot parametersFor (int lane, Mode m, float smoothMs)
{
    ParameterSnapshot p;
    p.loop = isLoop (m);
    p.smoothMs = smoothMs;
    p.cycleBeats = cycleBeats;
    p.mix = 1.0f;
    p.laneOn = { lane == 0, lane == 1, lane == 2 };
    p.lpFreq = lowPassBase;
    p.hpFreq = highPassBase;
    return p;
}

// Peak of the tone through a fresh sweep filter held at one envelope value:
// how loud the first samples are when the filter sits where the shape starts.
float heldFilterPeak (int lane, float envelope, int count)
{
    SweepFilter filter;
    filter.reset();
    std::vector<float> x ((size_t) count);
    for (int i = 0; i < count; ++i)
        x[(size_t) i] = toneSample (lane, i);
    float env[64];
    std::fill (env, env + 64, envelope);
    float* ch[] = { x.data() };
    for (int start = 0; start < count; start += 64)
    {
        const int len = std::min (64, count - start);
        filter.process (lane == 1 ? SweepFilter::Kind::lowPass : SweepFilter::Kind::highPass, true,
                        lane == 1 ? lowPassBase : highPassBase, 0.7071f, true, env, ch, 1, start, len,
                        sampleRate, ChunkKernels::forThisMachine());
    }
    float peak = 0.0f;
    for (float v : x)
        peak = std::max (peak, std::abs (v));
    return peak;
}

// The ramp and the two-stage smoother of one lane, sample by sample.
struct RampModel
{
    float from, s1, s2, a;
    float next (float raw, int i)
    {
        float v = raw;
        if (i < rampSamples)
        {
            const float t = (float) (rampSamples - i) / (float) rampSamples;
            const float w = 0.5f - 0.5f * std::cos ((1.0f - t) * 3.1415927f);
            v = from + (raw - from) * w;
        }
        s1 += (v - s1) * a;
        s2 += (s1 - s2) * a;
        return s2;
    }
};

// One engine on a mono stream, prepared, with one lane on and its shape
// loaded, fed the transport of its mode segment by segment.
struct Stream
{
    EnvelopeEngine engine;
    ParameterSnapshot p;
    Mode mode;
    double ppq;
    int position = 0;

    Stream (const Case& c, Mode m, float smoothMs) : p (parametersFor (c.lane, m, smoothMs)), mode (m), ppq (m == Mode::loopPlayingMidCycle ? midCyclePpq : 0.0)
    {
        engine.prepare (sampleRate);
        const auto table = sampleShape (c.shape);
        for (int l = 0; l < 3; ++l)
            for (int j = 0; j < ShapeTable::size; ++j)
                engine.tables[(size_t) l].set (j, l == c.lane ? table[(size_t) j] : 0.25f);
        if (m == Mode::oneShotNoteAtStart)
            engine.retriggerPending = true;
    }

    void render (float* x, int n)
    {
        TransportInfo transport;
        transport.bpm = bpm;
        transport.isPlaying = isPlaying (mode);
        transport.hasPpq = isPlaying (mode);
        transport.ppqPosition = ppq;
        float* ch[] = { x };
        engine.render (ch, 1, n, transport, p);
        ppq += n * beatsPerSample;
        position += n;
    }
};
} // namespace

TEST (EngineStart, FirstSamplesAfterPrepareFollowTheShapesStartInEveryMode)
{
    const Mode modes[] = { Mode::loopPlayingFromZero, Mode::loopPlayingMidCycle, Mode::loopStopped,
                           Mode::oneShotBeforeANote, Mode::oneShotNoteAtStart };
    const int blockSizes[] = { 1, 37, 64, 512 };
    const float smoothings[] = { 0.0f, 3.0f };

    for (const auto& c : cases())
        for (const Mode mode : modes)
            for (const int blockSize : blockSizes)
                for (const float smoothMs : smoothings)
                {
                    SCOPED_TRACE (testing::Message() << c.name << ", " << modeName (mode) << ", blocks of "
                                                     << blockSize << ", Smooth " << smoothMs << " ms");
                    Stream stream (c, mode, smoothMs);
                    ASSERT_EQ (stream.engine.rampLength, rampSamples);
                    const auto table = sampleShape (c.shape);
                    const bool loop = isLoop (mode);
                    const double x0 = startPosition (mode);
                    const int restartAt = restartSample (mode);

                    // The start: the first 8 ms.
                    std::vector<float> out ((size_t) restartAt);
                    for (int i = 0; i < restartAt; ++i)
                        out[(size_t) i] = toneSample (c.lane, i);
                    while (stream.position < restartAt)
                        stream.render (out.data() + stream.position, std::min (blockSize, restartAt - stream.position));

                    const auto [lo, hi] = rangeOver (table, x0, rampSamples, loop);
                    ASSERT_LT (hi, 0.5f) << "the shape must begin low";

                    if (c.lane == 0)
                    {
                        // The output is the Volume lane: inside the shape's own range.
                        EXPECT_NEAR (out[0], valueAt (table, x0, loop), 1e-6f);
                        for (int i = 0; i < rampSamples; ++i)
                        {
                            ASSERT_LE (out[(size_t) i], hi + 1e-5f) << "sample " << i;
                            ASSERT_GE (out[(size_t) i], lo - 1e-5f) << "sample " << i;
                        }
                    }
                    else
                    {
                        // The tone is as quiet as the filter held at the
                        // shape's most open value of those 8 ms lets it be.
                        float peak = 0.0f;
                        for (int i = 0; i < rampSamples; ++i)
                            peak = std::max (peak, std::abs (out[(size_t) i]));
                        const float held = heldFilterPeak (c.lane, hi, rampSamples);
                        EXPECT_LE (peak, held * 1.05f + 1e-4f) << "held at " << hi << ": " << held;
                        // A switched-off Volume lane stays exactly at 1.
                        EXPECT_EQ (stream.engine.lanes[0].smooth2, 1.0f);
                    }

                    // A retrigger later in the stream ramps from where the lane is.
                    auto& lane = stream.engine.lanes[(size_t) c.lane];
                    RampModel model { lane.lastValue, lane.smooth1, lane.smooth2,
                                      EnvelopeEngine::smoothingCoefficient (smoothMs, sampleRate) };
                    const float before = lane.lastValue;
                    const float after = valueAt (table, 0.0, loop);
                    ASSERT_GT (std::abs (after - before), 0.25f) << "the restart must jump";
                    stream.engine.retriggerPending = true;
                    float x = 0.0f;
                    for (int i = 0; i < rampSamples + 8; ++i)
                    {
                        stream.render (&x, 1);
                        const float expected = model.next (valueAt (table, i * beatsPerSample / cycleBeats, loop), i);
                        ASSERT_NEAR (lane.smooth2, expected, 1e-5f) << "sample " << i << " after the restart";
                    }
                }
}

// The start of a stream with all three lanes on, from a mid-cycle position,
// gives the same samples with every instruction set's kernels, and allocates
// nothing.
TEST (EngineStart, EveryKernelSetStartsAlikeWithoutAllocating)
{
    const ChunkKernels* sets[8] {};
    const int count = ChunkKernels::available (sets, 8);
    ASSERT_GE (count, 1);

    std::vector<std::vector<float>> outputs;
    for (int s = 0; s < count; ++s)
    {
        EnvelopeEngine engine;
        engine.kernels = sets[s];
        engine.prepare (sampleRate);
        for (int l = 0; l < 3; ++l)
            for (int j = 0; j < ShapeTable::size; ++j)
                engine.tables[(size_t) l].set (j, (float) ((j * (l + 2)) % 4097) / 4096.0f * 0.3f);

        ParameterSnapshot p = parametersFor (0, Mode::loopPlayingMidCycle, 3.0f);
        p.laneOn = { true, true, true };
        TransportInfo transport;
        transport.isPlaying = transport.hasPpq = true;
        transport.ppqPosition = 0.37;

        std::vector<float> left (1024), right (1024);
        for (size_t i = 0; i < left.size(); ++i)
        {
            left[i] = toneSample (1, (int) i);
            right[i] = toneSample (2, (int) i);
        }
        float* ch[] = { left.data(), right.data() };

        realtime::resetCounts();
        {
            realtime::WatchThisThread watch;
            engine.render (ch, 2, 1024, transport, p);
        }
        EXPECT_EQ (realtime::allocationsSeen(), 0) << sets[s]->name;
        EXPECT_EQ (realtime::locksSeen(), 0) << sets[s]->name;

        left.insert (left.end(), right.begin(), right.end());
        outputs.push_back (left);
    }

    for (int s = 1; s < count; ++s)
        for (size_t i = 0; i < outputs[0].size(); ++i)
            ASSERT_NEAR (outputs[(size_t) s][i], outputs[0][i], 1e-6f) << sets[s]->name << " sample " << i;
}

// Sweep filters: the cutoff law, measured magnitude responses against the
// analog prototypes, bypass rules, stability under audio-rate sweeps and
// recovery from non-finite input.

#include <gtest/gtest.h>

#include "EnvelopeEngine.h"

#include <cmath>
#include <complex>
#include <cstring>
#include <random>
#include <vector>

namespace
{
using Kind = SweepFilter::Kind;
constexpr double pi = 3.141592653589793;

ParameterSnapshot filterParameters (float lpFreq, float lpRes, bool lp24, float hpFreq, float hpRes, bool hp24)
{
    ParameterSnapshot p;
    p.lpFreq = lpFreq;
    p.lpRes = lpRes;
    p.lpSlope24 = lp24;
    p.hpFreq = hpFreq;
    p.hpRes = hpRes;
    p.hpSlope24 = hp24;
    return p;
}

// Runs one filter of the engine over a mono signal in 64-sample chunks with
// the envelope given per sample.
void runFilter (EnvelopeEngine& engine, std::uint8_t index, bool laneOn, const ParameterSnapshot& p,
                std::vector<float>& signal, const std::vector<float>& envelope)
{
    float* ch[] = { signal.data() };
    for (size_t start = 0; start < signal.size(); start += 64)
    {
        const int len = (int) std::min<size_t> (64, signal.size() - start);
        engine.applySweepFilter (index, laneOn, p, envelope.data() + start, ch, 1, (int) start, len);
    }
}

double magnitudeDb (const std::vector<float>& h, double freq, double fs)
{
    std::complex<double> sum = 0.0;
    for (size_t n = 0; n < h.size(); ++n)
        sum += (double) h[n] * std::polar (1.0, -2.0 * pi * freq * (double) n / fs);
    return 20.0 * std::log10 (std::abs (sum));
}

// Squared magnitude of one analog second-order section at normalised
// frequency w (cutoff = 1).
double sectionPower (double w, double q, bool highPass)
{
    const double den = (1.0 - w * w) * (1.0 - w * w) + (w / q) * (w / q);
    return (highPass ? w * w * w * w : 1.0) / den;
}

// The bilinear-transformed prototype: the analog response at the prewarped
// frequency tan (pi f / fs) / tan (pi fc / fs).
double prototypeDb (double freq, double fc, double fs, double res, bool slope24, bool highPass)
{
    const double w = std::tan (pi * freq / fs) / std::tan (pi * fc / fs);
    const double q = std::max (res, 0.3);
    double power = slope24 ? sectionPower (w, 0.5411961, highPass) * sectionPower (w, q * 1.306563 / 0.7071068, highPass)
                           : sectionPower (w, q, highPass);
    return 10.0 * std::log10 (power);
}

std::vector<float> impulseResponse (double fs, std::uint8_t index, const ParameterSnapshot& p, float envelope, size_t length)
{
    EnvelopeEngine engine;
    engine.prepare (fs);
    std::vector<float> h (length, 0.0f);
    h[0] = 1.0f;
    runFilter (engine, index, true, p, h, std::vector<float> (length, envelope));
    return h;
}

// A straightforward transcription of the filter for one channel, used to
// check the engine's arithmetic.
struct ReferenceFilter
{
    double s[2][2] = {};

    float process (float in, float env, double fs, bool highPass, float cutoffParam, float res, bool slope24)
    {
        const double C = 0.49 * fs;
        double B = cutoffParam > 10.0f ? (double) cutoffParam : 10.0;
        if (B > C)
            B = C;
        const double Z = highPass ? 20.0 : 20000.0;
        const double T = highPass ? 2.0 : std::max (C, 20000.0);
        const double L1 = std::log (Z / B), L2 = std::log (T / Z);
        const double Q = res > 0.3f ? (double) res : 0.3;
        const double E = 0.949999988079071;

        float e = env > 0.0f ? env : 0.0f;
        e = std::min (e, 1.0f);
        double y = e * L1;
        if (e > 0.95f)
            y = e * L1 + ((e - E) / (1.0 - E)) * L2;
        double f = B * std::exp (y);
        if (! (f > 2.0))
            f = 2.0;
        f = std::min (f, C);
        const double g = std::tan (f * 3.141592653589793 / fs);

        auto section = [&] (int idx, double u, double k) {
            const double a1 = 1.0 / ((k + g) * g + 1.0), a2 = g * a1, a3 = g * a2;
            const double d = u - s[idx][1];
            const double bp = a1 * s[idx][0] + a2 * d;
            const double lp = s[idx][1] + a2 * s[idx][0] + a3 * d;
            s[idx][0] = 2.0 * bp - s[idx][0];
            s[idx][1] = 2.0 * lp - s[idx][1];
            const double hp = u - k * bp - lp;
            return highPass ? hp : lp;
        };
        if (! slope24)
            return (float) section (0, in, 1.0 / Q);
        const double first = section (0, in, 1.0 / 0.5411961);
        return (float) section (1, first, 1.0 / ((Q * 1.306563) / 0.7071068));
    }
};
} // namespace

// ------------------------------------------------------------- cutoff law

TEST (SweepFilterCutoff, TableAt48kHz)
{
    const auto lp = SweepFilter::makeSweep (Kind::lowPass, 120.0f, 48000.0);
    const auto hp = SweepFilter::makeSweep (Kind::highPass, 800.0f, 48000.0);
    const struct { float e; double lowPass, highPass; } rows[] = {
        { 0.0f, 120.00, 800.00 }, { 0.25f, 431.16, 318.11 }, { 0.5f, 1549.19, 126.49 },
        { 0.75f, 5566.32, 50.30 }, { 0.95f, 15485.94, 24.05 }, { 0.975f, 19084.80, 6.94 },
        { 1.0f, 23520.00, 2.00 },
    };
    for (const auto& r : rows)
    {
        EXPECT_NEAR (SweepFilter::cutoffFor (lp, r.e), r.lowPass, 0.005) << r.e;
        EXPECT_NEAR (SweepFilter::cutoffFor (hp, r.e), r.highPass, 0.005) << r.e;
    }
}

TEST (SweepFilterCutoff, EndsCeilingsAndClamps)
{
    const struct { double fs; double ceiling; } rates[] = {
        { 44100.0, 21609.0 }, { 48000.0, 23520.0 }, { 96000.0, 47040.0 }, { 32000.0, 15680.0 },
    };
    for (const auto& r : rates)
    {
        const auto lp = SweepFilter::makeSweep (Kind::lowPass, 120.0f, r.fs);
        EXPECT_NEAR (SweepFilter::cutoffFor (lp, 1.0f), r.ceiling, 1e-9) << r.fs;
        EXPECT_NEAR (SweepFilter::cutoffFor (lp, 7.0f), r.ceiling, 1e-9) << "clamped to 1";
        EXPECT_NEAR (SweepFilter::cutoffFor (lp, -1.0f), 120.0, 1e-9) << "clamped to 0";
        EXPECT_NEAR (SweepFilter::cutoffFor (lp, std::nanf ("")), 120.0, 1e-9) << "NaN reads as 0";
    }
    // At 32 kHz the ceiling is reached before envelope 1.
    const auto lp32 = SweepFilter::makeSweep (Kind::lowPass, 120.0f, 32000.0);
    EXPECT_LT (SweepFilter::cutoffFor (lp32, 0.95f), 15680.0);
    EXPECT_EQ (SweepFilter::cutoffFor (lp32, 0.97f), 15680.0);

    // Base cutoff limited to 10 Hz .. 0.49 fs.
    EXPECT_NEAR (SweepFilter::cutoffFor (SweepFilter::makeSweep (Kind::lowPass, 3.0f, 48000.0), 0.0f), 10.0, 1e-9);
    EXPECT_NEAR (SweepFilter::cutoffFor (SweepFilter::makeSweep (Kind::highPass, 30000.0f, 48000.0), 0.0f), 23520.0, 1e-9);
}

TEST (SweepFilterCutoff, KneeIsContinuous)
{
    for (const auto kind : { Kind::lowPass, Kind::highPass })
        for (const float base : { 20.0f, 120.0f, 800.0f, 5000.0f })
        {
            const auto sweep = SweepFilter::makeSweep (kind, base, 48000.0);
            const double atKnee = SweepFilter::cutoffFor (sweep, 0.95f);
            const double kneeEnd = kind == Kind::lowPass ? 20000.0 : 20.0;
            EXPECT_NEAR (atKnee, base * std::pow (kneeEnd / base, (double) 0.95f), atKnee * 1e-12);
            const double above = SweepFilter::cutoffFor (sweep, std::nextafter (0.95f, 1.0f));
            EXPECT_NEAR (above / atKnee, 1.0, 1e-5) << base;
        }
}

TEST (SweepFilterCutoff, HighPassAt20HzHoldsThenFallsTo2Hz)
{
    const auto hp = SweepFilter::makeSweep (Kind::highPass, 20.0f, 48000.0);
    for (float e = 0.0f; e <= 0.95f; e += 0.05f)
        EXPECT_NEAR (SweepFilter::cutoffFor (hp, e), 20.0, 1e-9) << e;
    EXPECT_NEAR (SweepFilter::cutoffFor (hp, 0.975f), 20.0 * std::sqrt (0.1), 0.01);
    EXPECT_NEAR (SweepFilter::cutoffFor (hp, 1.0f), 2.0, 1e-9);
}

// ------------------------------------------------------ magnitude responses

// Impulse responses with the envelope held at 0 (cutoff = the parameter),
// compared with the prewarped analog prototypes within 0.05 dB.
TEST (SweepFilterResponse, MatchesButterworthAndResonantPrototypes)
{
    struct Case { Kind kind; bool slope24; float res; double fc; double fs; };
    const Case cases[] = {
        { Kind::lowPass, false, 0.7071068f, 1000.0, 48000.0 },
        { Kind::lowPass, true, 0.7071068f, 1000.0, 48000.0 },
        { Kind::highPass, false, 0.7071068f, 1000.0, 48000.0 },
        { Kind::highPass, true, 0.7071068f, 1000.0, 48000.0 },
        { Kind::lowPass, false, 4.0f, 2000.0, 44100.0 },
        { Kind::lowPass, true, 4.0f, 500.0, 96000.0 },
        { Kind::highPass, false, 4.0f, 3000.0, 48000.0 },
        { Kind::highPass, true, 8.0f, 800.0, 44100.0 },
        { Kind::lowPass, false, 0.1f, 1000.0, 48000.0 }, // Q held at 0.3
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << (c.kind == Kind::lowPass ? "LP " : "HP ") << (c.slope24 ? 24 : 12)
                                         << " dB res " << c.res << " fc " << c.fc << " fs " << c.fs);
        const bool hp = c.kind == Kind::highPass;
        const auto p = filterParameters ((float) c.fc, c.res, c.slope24, (float) c.fc, c.res, c.slope24);
        const auto h = impulseResponse (c.fs, hp ? 1 : 0, p, 0.0f, 16384);

        for (const double ratio : { 0.125, 0.25, 0.5, 0.8, 1.0, 1.25, 2.0, 4.0, 8.0 })
        {
            const double f = c.fc * ratio;
            EXPECT_NEAR (magnitudeDb (h, f, c.fs), prototypeDb (f, c.fc, c.fs, c.res, c.slope24, hp), 0.05) << ratio;
        }
    }
}

TEST (SweepFilterResponse, ButterworthCornerAndSlopes)
{
    // Cutoffs low (LP) or high (HP) enough that the octave measured lies far
    // from Nyquist, where the bilinear frequency warping would steepen it.
    const double fs = 48000.0;
    for (const bool slope24 : { false, true })
        for (const auto kind : { Kind::lowPass, Kind::highPass })
        {
            const bool hp = kind == Kind::highPass;
            const double fc = hp ? 1000.0 : 100.0;
            SCOPED_TRACE (testing::Message() << (hp ? "HP " : "LP ") << (slope24 ? 24 : 12));
            const auto p = filterParameters ((float) fc, 0.7071068f, slope24, (float) fc, 0.7071068f, slope24);
            const auto h = impulseResponse (fs, hp ? 1 : 0, p, 0.0f, 32768);
            const double perOctave = slope24 ? -24.0 : -12.0;

            EXPECT_NEAR (magnitudeDb (h, fc, fs), -3.01, 0.02);
            // Far into the stop band, one octave apart: 8x..16x above for LP, 1/8..1/16 below for HP.
            const double octave = hp ? magnitudeDb (h, fc / 16.0, fs) - magnitudeDb (h, fc / 8.0, fs)
                                     : magnitudeDb (h, fc * 16.0, fs) - magnitudeDb (h, fc * 8.0, fs);
            EXPECT_NEAR (octave, perOctave, 0.3);
            // Flat pass band.
            EXPECT_NEAR (magnitudeDb (h, hp ? fc * 16.0 : fc / 16.0, fs), 0.0, 0.05);
        }
}

TEST (SweepFilterResponse, ResonanceRaisesAPeakNearTheCutoff)
{
    const double fs = 48000.0, fc = 1000.0;
    for (const bool slope24 : { false, true })
        for (const auto kind : { Kind::lowPass, Kind::highPass })
        {
            const bool hp = kind == Kind::highPass;
            double previousPeak = -100.0;
            for (const float res : { 0.7071068f, 2.0f, 6.0f })
            {
                const auto p = filterParameters ((float) fc, res, slope24, (float) fc, res, slope24);
                const auto h = impulseResponse (fs, hp ? 1 : 0, p, 0.0f, 4096);
                double peak = -100.0, peakFreq = 0.0;
                for (double f = 0.5 * fc; f <= 2.0 * fc; f += 10.0)
                {
                    const double db = magnitudeDb (h, f, fs);
                    if (db > peak)
                    {
                        peak = db;
                        peakFreq = f;
                    }
                }
                EXPECT_GT (peak, previousPeak + 3.0) << res;
                if (res > 1.0f)
                {
                    EXPECT_NEAR (peakFreq, fc, 0.1 * fc) << res;
                    EXPECT_NEAR (peak, 20.0 * std::log10 ((double) res), 0.5) << res;
                }
                previousPeak = peak;
            }
        }
}

// --------------------------------------------------------------- bypass

// A lane switched off whose values have all reached the threshold: the
// running filter fades out over 8 ms (384 samples at 48 kHz), and from then
// on leaves the audio untouched (bit-identical) with its state cleared. One
// value below the threshold brings it back.
TEST (SweepFilterBypass, OffLaneAtFullyOpenFadesOutThenLeavesAudioUntouchedAndClearsState)
{
    EnvelopeEngine engine;
    engine.prepare (48000.0);
    const ParameterSnapshot p;
    const int fade = SweepFilter::fadeLengthFor (48000.0);
    ASSERT_EQ (fade, 384);

    for (std::uint8_t index : { 0, 1 })
    {
        std::vector<float> x (640);
        for (size_t j = 0; j < x.size(); ++j)
            x[j] = std::sin (0.37f * (float) j);
        std::vector<float> running (x.begin(), x.begin() + 64);
        runFilter (engine, index, false, p, running, std::vector<float> (64, 0.5f)); // below the threshold: runs
        EXPECT_TRUE (engine.filters[index].active);
        EXPECT_NE (running, std::vector<float> (x.begin(), x.begin() + 64));

        std::vector<float> env (640, 1.0f);
        env[10] = 0.9995f;
        env[20] = std::nanf ("");
        std::vector<float> bypassed = x;
        runFilter (engine, index, false, p, bypassed, env);
        EXPECT_NE (std::memcmp (bypassed.data() + fade / 2, x.data() + fade / 2, 64 * sizeof (float)), 0)
            << "still fading half way";
        EXPECT_EQ (std::memcmp (bypassed.data() + fade, x.data() + fade, (x.size() - (size_t) fade) * sizeof (float)), 0);
        EXPECT_FALSE (engine.filters[index].active);
        for (const auto& channel : engine.filters[index].channels)
            for (const auto& section : channel)
            {
                EXPECT_EQ (section.s1, 0.0);
                EXPECT_EQ (section.s2, 0.0);
            }

        std::vector<float> again (x.begin(), x.begin() + 64);
        std::vector<float> onceBelow (64, 1.0f);
        onceBelow[30] = 0.9994f; // one value below the threshold keeps it running
        runFilter (engine, index, false, p, again, onceBelow);
        EXPECT_TRUE (engine.filters[index].active);
        EXPECT_NE (again, std::vector<float> (x.begin(), x.begin() + 64));
    }
}

TEST (SweepFilterBypass, NaNEnvelopeReadsAsZero)
{
    for (std::uint8_t index : { 0, 1 })
    {
        const ParameterSnapshot p;
        std::vector<float> x (256);
        for (size_t j = 0; j < x.size(); ++j)
            x[j] = std::sin (0.11f * (float) j);

        EnvelopeEngine a, b;
        a.prepare (48000.0);
        b.prepare (48000.0);
        std::vector<float> withNaN = x, withZero = x;
        runFilter (a, index, true, p, withNaN, std::vector<float> (256, std::nanf ("")));
        runFilter (b, index, true, p, withZero, std::vector<float> (256, 0.0f));
        EXPECT_EQ (withNaN, withZero);
    }
}

TEST (SweepFilterBypass, OnLaneAtEnvelopeOneStillFilters)
{
    const double fs = 48000.0;
    for (const bool slope24 : { false, true })
    {
        const auto p = filterParameters (120.0f, 0.7071068f, slope24, 800.0f, 0.7071068f, slope24);

        const auto lp = impulseResponse (fs, 0, p, 1.0f, 4096);
        for (const double f : { 1000.0, 15000.0, 22000.0 })
            EXPECT_NEAR (magnitudeDb (lp, f, fs), prototypeDb (f, 0.49 * fs, fs, 0.7071068, slope24, false), 0.05) << f;

        const auto hp = impulseResponse (fs, 1, p, 1.0f, 10 * 48000);
        EXPECT_NEAR (magnitudeDb (hp, 2.0, fs), -3.01, 0.05);
        for (const double f : { 0.5, 1.0, 4.0, 20.0 })
            EXPECT_NEAR (magnitudeDb (hp, f, fs), prototypeDb (f, 2.0, fs, 0.7071068, slope24, true), 0.05) << f;
    }
}

// ------------------------------------------------------------ arithmetic

// A swept envelope (moving, then held chunk by chunk), every slope and
// kind, stereo, with every kernel set: each channel follows a plain
// transcription of the filter equations to within float rounding (1e-5 of
// full scale; the engine computes exp and tan as vectors, folds the state
// update and may fuse its products into sums), and a mono call equals
// channel 0 of the stereo one bit for bit.
TEST (SweepFilterArithmetic, SweptStereoMatchesReferenceWithinFloatRounding)
{
    const ChunkKernels* sets[8] {};
    const int numSets = ChunkKernels::available (sets, 8);
    for (const auto* kernels : std::vector<const ChunkKernels*> (sets, sets + numSets))
        for (const double fs : { 44100.0, 96000.0 })
            for (const bool slope24 : { false, true })
                for (std::uint8_t index : { 0, 1 })
                {
                    SCOPED_TRACE (testing::Message() << kernels->name << " " << fs << " " << slope24 << " " << (int) index);
                    std::mt19937 rng (7);
                    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
                    const auto p = filterParameters (150.0f, 2.5f, slope24, 900.0f, 1.7f, slope24);
                    const size_t n = 5000;
                    std::vector<float> env (n), left (n), right (n);
                    for (size_t j = 0; j < n; ++j)
                    {
                        // Beyond both ends too; in the second half held for whole
                        // 64-sample chunks (one cutoff per chunk).
                        const size_t t = j < n / 2 ? j : j / 64 * 64;
                        env[j] = 0.5f + 0.6f * std::sin (0.003f * (float) t);
                        left[j] = noise (rng);
                        right[j] = 0.5f * noise (rng);
                    }
                    std::vector<float> mono = left;

                    EnvelopeEngine engine, monoEngine;
                    engine.kernels = monoEngine.kernels = kernels;
                    engine.prepare (fs);
                    monoEngine.prepare (fs);
                    float* ch[] = { left.data(), right.data() };
                    std::vector<float> inL = left, inR = right;
                    for (size_t start = 0; start < n; start += 64)
                    {
                        const int len = (int) std::min<size_t> (64, n - start);
                        engine.applySweepFilter (index, true, p, env.data() + start, ch, 2, (int) start, len);
                    }
                    runFilter (monoEngine, index, true, p, mono, env);

                    ReferenceFilter refL, refR;
                    const bool hp = index == 1;
                    for (size_t j = 0; j < n; ++j)
                    {
                        const float expectedL = refL.process (inL[j], env[j], fs, hp, hp ? p.hpFreq : p.lpFreq, hp ? p.hpRes : p.lpRes, slope24);
                        const float expectedR = refR.process (inR[j], env[j], fs, hp, hp ? p.hpFreq : p.lpFreq, hp ? p.hpRes : p.lpRes, slope24);
                        ASSERT_NEAR (left[j], expectedL, 1e-5f) << j;
                        ASSERT_NEAR (right[j], expectedR, 1e-5f) << j;
                    }
                    EXPECT_EQ (mono, left);
                    for (const auto& section : monoEngine.filters[index].channels[1])
                        EXPECT_EQ (section.s1 + section.s2, 0.0);
                }
}

// ------------------------------------------------------- parameter moves

namespace
{
float largestStep (const std::vector<float>& x, size_t from)
{
    float largest = 0.0f;
    for (size_t j = from; j < x.size(); ++j)
        largest = std::max (largest, std::abs (x[j] - x[j - 1]));
    return largest;
}
} // namespace

// A resonant filter on a 300 Hz sine, its cutoff parameter moved a decade
// between two blocks: the move is no harsher than sweeping the same range in
// 20 ms with the envelope (which the filter follows sample by sample).
// Unsmoothed, the opening move stepped by 0.6 to 0.9 against about 0.1.
TEST (SweepFilterSettingsGlide, CutoffMoveIsNoHarsherThanATwentyMillisecondSweep)
{
    const double fs = 48000.0;
    const size_t moveAt = 9600, n = 48000, sweepLength = 960, window = 4800;
    const struct { std::uint8_t index; bool slope24; float res; float from, to; } cases[] = {
        { 0, false, 6.0f, 300.0f, 3000.0f },
        { 0, true, 8.0f, 300.0f, 3000.0f },
        { 1, false, 6.0f, 300.0f, 3000.0f },
        { 1, true, 8.0f, 300.0f, 3000.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << (int) c.index << " " << c.slope24 << " " << c.from << " -> " << c.to);
        std::vector<float> sine (n);
        for (size_t j = 0; j < n; ++j)
            sine[j] = 0.3f * (float) std::sin (2.0 * pi * 300.0 * (double) j / fs);

        // The parameter moved between two blocks, the envelope at 0.
        EnvelopeEngine moved;
        moved.prepare (fs);
        std::vector<float> movedOut = sine;
        float* ch[] = { movedOut.data() };
        const std::vector<float> zero (n, 0.0f);
        for (size_t start = 0; start < n; start += 64)
        {
            const float cutoff = start < moveAt ? c.from : c.to;
            const auto p = filterParameters (cutoff, c.res, c.slope24, cutoff, c.res, c.slope24);
            moved.applySweepFilter (c.index, true, p, zero.data() + start, ch, 1, (int) start, 64);
        }

        // The same range swept by the envelope, linear in log frequency, from
        // the base cutoff at the range's closed end.
        const bool lowPass = c.index == 0;
        const double base = lowPass ? std::min (c.from, c.to) : std::max (c.from, c.to);
        const double z = lowPass ? 20000.0 : 20.0;
        const auto envelopeFor = [&] (float cutoff) { return (float) (std::log (cutoff / base) / std::log (z / base)); };
        const float e0 = envelopeFor (c.from), e1 = envelopeFor (c.to);
        std::vector<float> env (n, e1);
        for (size_t j = 0; j < moveAt + sweepLength; ++j)
            env[j] = j < moveAt ? e0 : e0 + (e1 - e0) * (float) (j - moveAt + 1) / (float) sweepLength;
        EnvelopeEngine swept;
        swept.prepare (fs);
        std::vector<float> sweptOut = sine;
        const auto p = filterParameters ((float) base, c.res, c.slope24, (float) base, c.res, c.slope24);
        runFilter (swept, c.index, true, p, sweptOut, env);

        movedOut.resize (moveAt + window);
        sweptOut.resize (moveAt + window);
        EXPECT_LE (largestStep (movedOut, moveAt), largestStep (sweptOut, moveAt));

        // Half a second later the glide has settled on the new values exactly.
        const auto& settings = moved.filters[c.index].settings;
        EXPECT_TRUE (settings.isSettled());
        EXPECT_EQ (settings.logBase, std::log ((double) c.to));
    }
}

// Resonance moved across its range between two blocks, cutoff 1 kHz: around
// the move no one-sample step is much larger than the filter makes on the
// same sine at either setting (half as much again for the swell).
TEST (SweepFilterSettingsGlide, ResonanceMoveMakesNoStep)
{
    const double fs = 48000.0;
    const size_t moveAt = 9600, n = 48000;
    const struct { std::uint8_t index; bool slope24; double sineHz; float from, to; } cases[] = {
        { 1, false, 300.0, 0.7071068f, 8.0f },
        { 1, false, 300.0, 8.0f, 0.7071068f },
        { 1, true, 1000.0, 8.0f, 0.7071068f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << (int) c.index << " " << c.slope24 << " " << c.sineHz << " Hz, " << c.from << " -> " << c.to);
        std::vector<float> x (n);
        for (size_t j = 0; j < n; ++j)
            x[j] = 0.3f * (float) std::sin (2.0 * pi * c.sineHz * (double) j / fs);
        EnvelopeEngine engine;
        engine.prepare (fs);
        float* ch[] = { x.data() };
        const std::vector<float> zero (n, 0.0f);
        for (size_t start = 0; start < n; start += 64)
        {
            const float res = start < moveAt ? c.from : c.to;
            const auto p = filterParameters (1000.0f, res, c.slope24, 1000.0f, res, c.slope24);
            engine.applySweepFilter (c.index, true, p, zero.data() + start, ch, 1, (int) start, 64);
        }
        const float before = largestStep (std::vector<float> (x.begin(), x.begin() + (long) moveAt), moveAt - 4800);
        const float after = largestStep (x, n - 4800);
        const float atMove = largestStep (std::vector<float> (x.begin(), x.begin() + (long) moveAt + 480), moveAt);
        EXPECT_LE (atMove, 1.5f * std::max (before, after)) << before << " before, " << after << " after";
    }
}

// Preparing, and bypassing, forget the glide: the next active block runs on
// its own settings from its first sample, bit for bit as a fresh filter (after
// a bypass, as one that was bypassed with those settings).
TEST (SweepFilterSettingsGlide, PrepareAndBypassStartAtTheCurrentSettings)
{
    const double fs = 48000.0;
    for (std::uint8_t index : { 0, 1 })
    {
        std::vector<float> x (640);
        for (size_t j = 0; j < x.size(); ++j)
            x[j] = std::sin (0.05f * (float) j);
        const auto before = filterParameters (300.0f, 6.0f, true, 300.0f, 6.0f, true);
        const auto after = filterParameters (3000.0f, 2.0f, true, 3000.0f, 2.0f, true);

        EnvelopeEngine fresh;
        fresh.prepare (fs);
        std::vector<float> expected = x;
        runFilter (fresh, index, true, after, expected, std::vector<float> (x.size(), 0.0f));

        EnvelopeEngine prepared;
        prepared.prepare (fs);
        std::vector<float> scratch = x;
        runFilter (prepared, index, true, before, scratch, std::vector<float> (x.size(), 0.0f));
        prepared.prepare (fs);
        std::vector<float> afterPrepare = x;
        runFilter (prepared, index, true, after, afterPrepare, std::vector<float> (x.size(), 0.0f));
        EXPECT_EQ (afterPrepare, expected);

        // Once faded out and bypassed, the filter starts again (fading in)
        // just as one that had had the new settings all along.
        EnvelopeEngine bypassed, steady;
        for (auto* engine : { &bypassed, &steady })
        {
            const auto& settings = engine == &bypassed ? before : after;
            engine->prepare (fs);
            scratch = x;
            runFilter (*engine, index, true, settings, scratch, std::vector<float> (x.size(), 0.0f));
            scratch = x;
            runFilter (*engine, index, false, settings, scratch, std::vector<float> (x.size(), 1.0f));
            ASSERT_FALSE (engine->filters[index].active);
        }
        std::vector<float> afterBypass = x, unmoved = x;
        runFilter (bypassed, index, true, after, afterBypass, std::vector<float> (x.size(), 0.0f));
        runFilter (steady, index, true, after, unmoved, std::vector<float> (x.size(), 0.0f));
        EXPECT_EQ (afterBypass, unmoved);
    }
}

// ------------------------------------------------------------- ring-out

// The most resonant, lowest settings excited at their resonance and then fed
// silence: the output falls below -90 dB of its peak within the ring-out time
// the plug-in reports as its tail, and the slowest of them needs nearly all of
// it (the figure is not padded).
TEST (SweepFilterRingOut, SlowestSettingsFallBelowMinus90dBWithinTheReportedTail)
{
    const struct { std::uint8_t index; bool slope24; float envelope; double resonanceHz; double expectedSeconds; } cases[] = {
        { 1, true, 1.0f, 2.0, 24.41 },   // High Pass fully open: 2 Hz, Q 14.78
        { 1, false, 1.0f, 2.0, 13.2 },
        { 0, true, 0.0f, 20.0, 2.44 },   // Low Pass closed at 20 Hz
    };
    for (const double fs : { 44100.0, 96000.0 })
    {
        double slowest = 0.0;
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << fs << " Hz, filter " << (int) c.index << " " << c.slope24);
            const size_t excitation = (size_t) (4.0 * fs);
            const size_t n = excitation + (size_t) ((SweepFilter::ringOutSeconds + 1.0) * fs);
            std::vector<float> x (n, 0.0f);
            for (size_t j = 0; j < excitation; ++j)
                x[j] = (float) std::sin (2.0 * pi * c.resonanceHz * (double) j / fs);

            EnvelopeEngine engine;
            engine.prepare (fs);
            const auto p = filterParameters (20.0f, 8.0f, c.slope24, 20.0f, 8.0f, c.slope24);
            runFilter (engine, c.index, true, p, x, std::vector<float> (n, c.envelope));

            float peak = 0.0f;
            for (float v : x)
                peak = std::max (peak, std::abs (v));
            size_t last = excitation;
            for (size_t j = excitation; j < n; ++j)
                if (std::abs (x[j]) >= peak * 3.1622777e-5f)
                    last = j;
            const double seconds = (double) (last + 1 - excitation) / fs;
            EXPECT_NEAR (seconds, c.expectedSeconds, 0.05 * c.expectedSeconds);
            EXPECT_LE (seconds, SweepFilter::ringOutSeconds);
            slowest = std::max (slowest, seconds);
        }
        EXPECT_GE (slowest, 0.95 * SweepFilter::ringOutSeconds);
    }
}

// ------------------------------------------------------------- stability

TEST (SweepFilterStability, AudioRateSweepAtHighResonanceStaysBounded)
{
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (const double fs : { 44100.0, 48000.0, 96000.0 })
        for (const bool slope24 : { false, true })
            for (std::uint8_t index : { 0, 1 })
            {
                SCOPED_TRACE (testing::Message() << fs << " " << slope24 << " " << (int) index);
                const auto p = filterParameters (60.0f, 8.0f, slope24, 2000.0f, 8.0f, slope24);
                const size_t n = (size_t) (5.0 * fs);
                std::vector<float> env (n), x (n);
                for (size_t j = 0; j < n; ++j)
                {
                    const double t = (double) j / fs;
                    env[j] = (float) (0.5 + 0.5 * std::sin (2.0 * pi * (j < n / 2 ? 2500.0 : 37.0) * t));
                    x[j] = j % 9000 < 4500 ? noise (rng) : (float) std::sin (2.0 * pi * 440.0 * t);
                }
                EnvelopeEngine engine;
                engine.prepare (fs);
                runFilter (engine, index, true, p, x, env);
                float peak = 0.0f;
                for (float v : x)
                {
                    ASSERT_TRUE (std::isfinite (v));
                    peak = std::max (peak, std::abs (v));
                }
                EXPECT_LT (peak, 100.0f);
            }
}

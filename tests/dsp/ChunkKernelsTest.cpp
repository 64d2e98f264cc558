// The engine's chunk kernels, for every instruction set this build and CPU
// can run: positions and section coefficients equal the scalar formulas bit
// for bit, the cutoff law's exp and tan stay within a few units in the last
// place of std::exp and std::tan, and whole engine renders agree with the
// plain scalar kernels to within float rounding.

#include <gtest/gtest.h>

#include "ChunkKernels.h"
#include "EnvelopeEngine.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
constexpr double pi = 3.141592653589793;

std::vector<const ChunkKernels*> kernelSets()
{
    const ChunkKernels* sets[8] {};
    const int n = ChunkKernels::available (sets, 8);
    return { sets, sets + n };
}

// The position of one sample as the engine's formula states it.
float referencePosition (double chunkPhase, double b, double cycle, bool loop, int i)
{
    const double p = ((double) i * b + chunkPhase) / cycle;
    const double x = loop ? p - std::floor (p) : std::min (std::max (p > 0.0 ? p : 0.0, 0.0), 1.0);
    return (float) x * 4096.0f;
}

bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0; }
bool sameBits (double a, double b) { return std::memcmp (&a, &b, sizeof a) == 0; }
} // namespace

TEST (ChunkKernels, TheWidestAvailableSetIsChosen)
{
    const auto sets = kernelSets();
    ASSERT_GE (sets.size(), 1u);
    EXPECT_STREQ (sets.front()->name, "scalar");
    EXPECT_NE (std::find (sets.begin(), sets.end(), &ChunkKernels::forThisMachine()), sets.end());
    EXPECT_EQ (&ChunkKernels::forThisMachine(), sets.back()) << "the widest set is chosen";
}

TEST (ChunkKernels, PositionsEqualTheFormulaBitForBit)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct { double phase, b, cycle; bool loop; } cases[] = {
        { 0.0, 120.0 / (48000.0 * 60.0), 1.0, true },         // one beat per cycle at 120 bpm
        { 37.1234567, 120.0 / (44100.0 * 60.0), 0.75, true }, // dotted eighth-note cycles, far in
        { -3.7, 1e-3, 0.75, true },                           // negative clock wraps too
        { 1.0e9 + 0.3, 2.5e-4, 3.0, true },                   // huge positions keep their fraction
        { 0.5, 1e-3, 1e-6, true },                            // shortest cycle: many wraps per sample
        { -0.01, 2e-4, 1.0, false },                          // one-shot before its start
        { 0.995, 2e-4, 1.0, false },                          // one-shot running into its end
        { 0.3, 1.0 / 3.0, 4.0, true },
        { nan, 1e-3, 1.0, true },
        { nan, 1e-3, 1.0, false },
    };

    for (const auto* kernels : kernelSets())
        for (const auto& c : cases)
            for (const int n : { 1, 7, 64 })
            {
                SCOPED_TRACE (testing::Message() << kernels->name << " phase " << c.phase << " cycle " << c.cycle
                                                 << " loop " << c.loop << " n " << n);
                float positions[ChunkKernels::maxSamples];
                kernels->tablePositions (c.phase, c.b, c.cycle, c.loop, n, positions);
                for (int i = 0; i < n; ++i)
                {
                    const float expected = referencePosition (c.phase, c.b, c.cycle, c.loop, i);
                    ASSERT_TRUE (sameBits (positions[i], expected) || (std::isnan (positions[i]) && std::isnan (expected)))
                        << "sample " << i << ": " << positions[i] << " vs " << expected;
                }
            }
}

TEST (ChunkKernels, SectionCoefficientsEqualTheFormulasBitForBit)
{
    double gains[ChunkKernels::paddedLength] {};
    for (int i = 0; i < 64; ++i)
        gains[i] = std::tan (pi * 2.0 * std::pow (1.13, i) / 48000.0); // 2 Hz up to about 4.6 kHz... and on
    gains[63] = std::tan (0.49 * pi);                                  // the ceiling

    for (const auto* kernels : kernelSets())
        for (const bool perSample : { false, true })
        {
            SCOPED_TRACE (testing::Message() << kernels->name << (perSample ? " per-sample k" : " fixed k"));
            SweepFilter::SectionCoefficients c;
            c.setDamping (1.0 / 0.5411961);
            if (perSample)
                for (int i = 0; i < 64; ++i)
                    c.k[i] = 1.0 / (0.3 + 0.2 * i);
            kernels->sectionCoefficients (gains, c, 61);

            for (int i = 0; i < 61; ++i)
            {
                const double g = gains[i], k = c.k[i];
                const double a1 = 1.0 / ((k + g) * g + 1.0), a2 = g * a1, a3 = g * a2;
                ASSERT_TRUE (sameBits (c.a1[i], a1)) << i;
                ASSERT_TRUE (sameBits (c.a2[i], a2)) << i;
                ASSERT_TRUE (sameBits (c.a3[i], a3)) << i;
                ASSERT_TRUE (sameBits (c.keep1[i], 2.0 * a1 - 1.0)) << i;
                ASSERT_TRUE (sameBits (c.twoA2[i], 2.0 * a2)) << i;
                ASSERT_TRUE (sameBits (c.twoA3[i], 2.0 * a3)) << i;
            }
        }
}

// The gains against the law evaluated with std::exp and std::tan over every
// argument it produces: base cutoffs from 10 Hz to the ceiling, every
// envelope value (also out of range and NaN), 44.1 to 192 kHz, settled and
// gliding base cutoffs. The kernels take the law's two quotients as products
// with their reciprocals; near the ceiling tan magnifies such a rounding
// about fifty times, so that the gains move by up to about 1e-13 (measured
// 8.1e-14): far below anything the float output can show, far above nothing.
TEST (ChunkKernels, CutoffGainsFollowTheLawWithinDoubleRounding)
{
    constexpr double tolerance = 1e-12; // relative
    std::vector<float> envelope;
    for (int j = 0; j <= 4096; ++j)
        envelope.push_back ((float) j / 4096.0f);
    for (const float odd : { -0.5f, 1.5f, std::nanf (""), 0.95f, std::nextafter (0.95f, 1.0f) })
        envelope.push_back (odd);
    while (envelope.size() % 64 != 0)
        envelope.push_back (0.5f);

    for (const auto* kernels : kernelSets())
    {
        double worst = 0.0;
        for (const double fs : { 44100.0, 48000.0, 96000.0, 192000.0 })
            for (const auto kind : { SweepFilter::Kind::lowPass, SweepFilter::Kind::highPass })
                for (const float cutoff : { 10.0f, 120.0f, 800.0f, 5000.0f, 20000.0f, 90000.0f })
                {
                    const auto sweep = SweepFilter::makeSweep (kind, cutoff, fs);
                    for (size_t start = 0; start < envelope.size(); start += 64)
                    {
                        // Settled, then gliding from a base an octave and a half away.
                        double g[ChunkKernels::paddedLength], base[ChunkKernels::paddedLength],
                            lnToKnee[ChunkKernels::paddedLength];
                        kernels->cutoffGains (sweep, envelope.data() + start, nullptr, nullptr, 64, g);
                        for (int i = 0; i < 64; ++i)
                        {
                            const double expected = std::tan (SweepFilter::cutoffFor (sweep, envelope[start + (size_t) i]) * pi / fs);
                            worst = std::max (worst, std::abs (g[i] - expected) / expected);
                        }

                        const double logBase = std::log (sweep.base) + 1.0 - 2.0 * (double) (start % 128) / 64.0;
                        for (int i = 0; i < ChunkKernels::paddedLength; ++i)
                        {
                            base[i] = logBase + 0.01 * i;
                            lnToKnee[i] = sweep.lnKneeEnd - base[i];
                        }
                        kernels->expInPlace (base, 64);
                        kernels->cutoffGains (sweep, envelope.data() + start, base, lnToKnee, 64, g);
                        for (int i = 0; i < 64; ++i)
                        {
                            const auto moved = SweepFilter::withLogBase (sweep, logBase + 0.01 * i);
                            ASSERT_LE (std::abs (base[i] - moved.base), tolerance * moved.base) << kernels->name;
                            const double expected = std::tan (SweepFilter::cutoffFor (moved, envelope[start + (size_t) i]) * pi / fs);
                            worst = std::max (worst, std::abs (g[i] - expected) / expected);
                        }
                    }
                }
        EXPECT_LE (worst, tolerance) << kernels->name;
    }
}

TEST (ChunkKernels, ExpFollowsStdExpOverTheLawsRange)
{
    for (const auto* kernels : kernelSets())
    {
        double worst = 0.0;
        for (double from = -30.0; from < 30.0; from += 64 * 0.0137)
        {
            double x[ChunkKernels::paddedLength];
            for (int i = 0; i < 64; ++i)
                x[i] = from + 0.0137 * i;
            kernels->expInPlace (x, 64);
            for (int i = 0; i < 64; ++i)
            {
                const double expected = std::exp (from + 0.0137 * i);
                worst = std::max (worst, std::abs (x[i] - expected) / expected);
            }
        }
        EXPECT_LE (worst, 4e-16) << kernels->name;
    }
}

// Whole renders with every kernel set against the scalar kernels: all three
// lanes moving, retriggers, a cutoff and a resonance moved mid-way (the
// settings glide), both slopes, stereo and Dry/Wet. The Volume lane's
// arithmetic is the same in every set; the filter lanes differ by rounding.
TEST (ChunkKernels, EngineRendersAgreeWithTheScalarKernels)
{
    const auto sets = kernelSets();
    const struct { bool volume, lowPass, highPass; bool slope24; float tolerance; } cases[] = {
        { true, false, false, true, 1e-6f },
        { true, true, true, true, 1e-5f },
        { false, true, false, false, 1e-5f },
        { false, false, true, true, 1e-5f },
    };

    for (const auto& c : cases)
    {
        std::vector<std::vector<float>> outputs;
        for (const auto* kernels : sets)
        {
            EnvelopeEngine engine;
            engine.kernels = kernels;
            engine.prepare (48000.0);
            for (int l = 0; l < 3; ++l)
                for (int j = 0; j < ShapeTable::size; ++j)
                    engine.tables[(size_t) l].set (j, 0.5f + 0.5f * std::sin (0.004f * (float) (j * (l + 2))));

            ParameterSnapshot p;
            p.laneOn = { c.volume, c.lowPass, c.highPass };
            p.lpSlope24 = p.hpSlope24 = c.slope24;
            p.lpRes = 3.0f;
            p.smoothMs = 2.0f;
            TransportInfo transport;
            transport.isPlaying = transport.hasPpq = true;

            std::vector<float> out;
            std::vector<float> left (480), right (480);
            for (int block = 0; block < 200; ++block)
            {
                for (size_t j = 0; j < left.size(); ++j)
                {
                    left[j] = 0.7f * std::sin (0.031f * (float) (block * 480 + (int) j));
                    right[j] = 0.5f * std::sin (0.0173f * (float) (block * 480 + (int) j));
                }
                p.lpFreq = block < 100 ? 200.0f : 2500.0f;
                p.hpRes = block < 150 ? 0.7071f : 6.0f;
                p.mix = block % 50 < 25 ? 1.0f : 0.6f;
                engine.retriggerPending = block % 33 == 0;
                transport.ppqPosition = block * 480 * 120.0 / (48000.0 * 60.0);
                float* ch[] = { left.data(), right.data() };
                engine.render (ch, 2, 480, transport, p);
                out.insert (out.end(), left.begin(), left.end());
                out.insert (out.end(), right.begin(), right.end());
            }
            outputs.push_back (out);
        }

        for (size_t s = 1; s < sets.size(); ++s)
        {
            float worst = 0.0f;
            for (size_t j = 0; j < outputs[0].size(); ++j)
                worst = std::max (worst, std::abs (outputs[s][j] - outputs[0][j]));
            EXPECT_LE (worst, c.tolerance) << sets[s]->name << " lanes " << c.volume << c.lowPass << c.highPass;
        }
    }
}

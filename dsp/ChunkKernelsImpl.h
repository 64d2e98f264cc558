#pragma once

// The chunk kernels written once over xsimd batches and instantiated per
// instruction set: ChunkKernels.cpp builds them for the baseline of the
// target (SSE2 on x86-64), ChunkKernelsAvx2.cpp, compiled for AVX2, for AVX2.
// Include only from those two files.

#include "ChunkKernels.h"

#include <xsimd/xsimd.hpp>

#if defined(__AVX__) || defined(__AVX512F__)
 #include <immintrin.h>
#endif

#include <cstdint>

template <class Arch>
struct VectorChunkKernels
{
    using Doubles = xsimd::batch<double, Arch>;
    static constexpr int width = (int) Doubles::size;
    static constexpr int maxSamples = ChunkKernels::maxSamples;

    // floor, exactly: |x| < 2^52 rounds through 2^52 and steps down where that
    // rounded up; larger magnitudes are integers already (NaN stays NaN).
    static Doubles exactFloor (Doubles x) noexcept
    {
        const Doubles big (4503599627370496.0);
        const Doubles magnitude = xsimd::abs (x);
        Doubles rounded = xsimd::copysign ((magnitude + big) - big, x);
        rounded = xsimd::select (rounded > x, rounded - Doubles (1.0), rounded);
        return xsimd::select (magnitude < big, rounded, x);
    }

    // a b + c: fused into one rounding on AVX-512 (whose every CPU has
    // the fused instructions), a product and a sum elsewhere.
    static Doubles multiplyAdd (Doubles a, Doubles b, Doubles c) noexcept
    {
#if defined(__AVX512F__)
        return Doubles (_mm512_fmadd_pd (a, b, c));
#else
        return a * b + c;
#endif
    }

    // exp for the cutoff law's arguments (finite, |y| well below 700):
    // y = k ln 2 + r with |r| <= ln 2 / 2 (Cody and Waite's two-part ln 2),
    // exp (r) from its Taylor series to the 13th power (truncation below
    // 1e-17), 2^k put together in the exponent bits. Within a few units in
    // the last place of std::exp. (The library's own exp converts k with a
    // scalar fallback on SSE2 and AVX2, which costs more than all the rest.)
    static Doubles exp (Doubles y) noexcept
    {
        using Integers = xsimd::batch<std::int64_t, Arch>;
        const Doubles limit (700.0);
        y = xsimd::select (y < limit, y, limit);
        y = xsimd::select (y > -limit, y, -limit);

        // 1.5 x 2^52: adding it rounds to an integer held in the low bits.
        const Doubles shifter (6755399441055744.0);
        const Doubles t = y * Doubles (1.4426950408889634) + shifter;
        const Doubles k = t - shifter;
        const Doubles r = (y - k * Doubles (6.93147180369123816490e-01)) - k * Doubles (1.90821492927058770002e-10);

        Doubles p (1.0 / 6227020800.0);
        const double inverseFactorials[] = { 1.0 / 479001600.0, 1.0 / 39916800.0, 1.0 / 3628800.0,
                                             1.0 / 362880.0, 1.0 / 40320.0, 1.0 / 5040.0, 1.0 / 720.0,
                                             1.0 / 120.0, 1.0 / 24.0, 1.0 / 6.0, 0.5, 1.0, 1.0 };
        for (const double c : inverseFactorials)
            p = multiplyAdd (p, r, Doubles (c));

        const Integers power = xsimd::bitwise_cast<Integers> (t) - xsimd::bitwise_cast<Integers> (shifter);
        const Doubles scale = xsimd::bitwise_cast<Doubles> ((power + Integers (1023)) << 52);
        return p * scale;
    }

    // tan for the cutoff law's arguments, 0 < x < pi/2 (no NaN): within
    // pi/4 of 0 as it stands, above that as x - pi/2 (pi/2 in three parts),
    // where tan x = -1 / tan (x - pi/2); tan z = z + z^3 P(z^2) / Q(z^2) with
    // the classic rational of degrees 2 and 4 (the one the vector library's
    // tan evaluates). Both cases as one quotient: one division where the
    // library's tan takes two. Within a few units in the last place of
    // std::tan.
    static Doubles tan (Doubles x) noexcept
    {
        const auto upper = x > Doubles (0.7853981633974483);
        const Doubles reduced = ((x - Doubles (1.5707963267341256)) - Doubles (6.077100506303966e-11))
                              - Doubles (2.0222662487111665e-21);
        const Doubles z = xsimd::select (upper, reduced, x);
        const Doubles zz = z * z;
        const Doubles p = multiplyAdd (multiplyAdd (Doubles (-13093.693918138379), zz, Doubles (1153516.6483858742)),
                                       zz, Doubles (-17956525.197648488));
        Doubles q = zz + Doubles (13681.296347069296);
        q = multiplyAdd (q, zz, Doubles (-1320892.3444021097));
        q = multiplyAdd (q, zz, Doubles (25008380.18233579));
        q = multiplyAdd (q, zz, Doubles (-53869575.592945464));
        const Doubles t = multiplyAdd (z * zz, p, z * q); // tan z = t / q
        return xsimd::select (upper, -q, t) / xsimd::select (upper, t, q);
    }

    static Doubles iota() noexcept
    {
        alignas (64) double values[width];
        for (int j = 0; j < width; ++j)
            values[j] = (double) j;
        return Doubles::load_aligned (values);
    }

    static void tablePositions (double chunkPhase, double b, double cycle, bool loop,
                                int n, float* positions) noexcept
    {
        alignas (64) double x[ChunkKernels::paddedLength];
        const Doubles step (b), phase (chunkPhase), length (cycle), zero (0.0), one (1.0);
        const Doubles lanes = iota();

        for (int i = 0; i < n; i += width)
        {
            const Doubles index = Doubles ((double) i) + lanes;
            const Doubles p = (index * step + phase) / length;
            Doubles wrapped;
            if (loop)
            {
                wrapped = p - exactFloor (p);
            }
            else
            {
                const Doubles lower = xsimd::select (p > zero, p, zero);
                wrapped = xsimd::select (lower < one, lower, one);
            }
            wrapped.store_aligned (x + i);
        }

        for (int i = 0; i < n; ++i)
            positions[i] = (float) x[i] * 4096.0f;
    }

    static void cutoffGains (const SweepFilter::Sweep& sweep, const float* envelope, const double* base,
                             const double* lnToKnee, int n, double* gains) noexcept
    {
        // Widened first (exact), then limited to 0..1 in double, which gives
        // the same values as limiting the floats (a NaN becomes 0).
        alignas (64) double e[ChunkKernels::paddedLength];
        for (int i = 0; i < n; ++i)
            e[i] = (double) envelope[i];
        for (int i = n; i < ChunkKernels::paddedLength; ++i)
            e[i] = 0.0;

        // The two divisions of the law become products with their quotients
        // (a rounding apart; divisions are the slowest vector operations).
        const Doubles knee (SweepFilter::knee);
        const Doubles lnToEndPerKneeSpan (sweep.lnToEnd / (1.0 - SweepFilter::knee));
        const Doubles lowest (SweepFilter::lowestCutoff), ceiling (sweep.ceiling);
        const Doubles piPerRate (SweepFilter::pi / sweep.sampleRate);

        for (int i = 0; i < n; i += width)
        {
            Doubles ed = Doubles::load_aligned (e + i);
            ed = xsimd::select (ed > Doubles (0.0), ed, Doubles (0.0));
            ed = xsimd::select (ed < Doubles (1.0), ed, Doubles (1.0));
            const Doubles l1 = lnToKnee != nullptr ? Doubles::load_unaligned (lnToKnee + i) : Doubles (sweep.lnToKnee);
            const Doubles b = base != nullptr ? Doubles::load_unaligned (base + i) : Doubles (sweep.base);

            const Doubles below = ed * l1;
            const Doubles above = ed * l1 + (ed - knee) * lnToEndPerKneeSpan;
            const Doubles y = xsimd::select (ed > knee, above, below);

            Doubles f = b * exp (y);
            f = xsimd::select (f > lowest, f, lowest);
            f = xsimd::select (f < ceiling, f, ceiling);
            tan (f * piPerRate).store_unaligned (gains + i);
        }
    }

    static void expInPlace (double* x, int n) noexcept
    {
        for (int i = 0; i < n; i += width)
            exp (Doubles::load_unaligned (x + i)).store_unaligned (x + i);
    }

    static void sectionCoefficients (const double* gains, SweepFilter::SectionCoefficients& c, int n) noexcept
    {
        const Doubles one (1.0), two (2.0);
        for (int i = 0; i < n; i += width)
        {
            const Doubles g = Doubles::load_unaligned (gains + i);
            const Doubles k = Doubles::load_unaligned (c.k + i);
            const Doubles a1 = one / ((k + g) * g + one);
            const Doubles a2 = g * a1;
            const Doubles a3 = g * a2;
            a1.store_unaligned (c.a1 + i);
            a2.store_unaligned (c.a2 + i);
            a3.store_unaligned (c.a3 + i);
            (two * a1 - one).store_unaligned (c.keep1 + i);
            (two * a2).store_unaligned (c.twoA2 + i);
            (two * a3).store_unaligned (c.twoA3 + i);
        }
    }

#if defined(__AVX__)
 #if defined(__AVX512F__) && (defined(__GNUC__) || defined(__clang__))
  // Every CPU with AVX-512 has the fused multiply-adds; the AVX-512 build
  // enables them for the stereo sections alone.
  #define SORVEL_FUSED_SECTIONS 1
  #define SORVEL_SECTIONS_TARGET __attribute__ ((target ("fma")))
 #elif defined(__AVX512F__)
  #define SORVEL_FUSED_SECTIONS 1
  #define SORVEL_SECTIONS_TARGET
 #else
  #define SORVEL_SECTIONS_TARGET
 #endif

    // Plain 128-bit intrinsics (inlined everywhere, so nothing of them is
    // shared with the baseline build of the same code): the channel pair
    // [left, right] in one register, coefficients broadcast from memory.
    // One section, one sample: returns the low-pass or high-pass output.
 #if defined(SORVEL_FUSED_SECTIONS)
    // With fused multiply-adds: a product and the sum it goes into rounded
    // once (so a rounding apart from the plain loop), about two thirds of
    // the operations, and the path from one sample's states to the next no
    // longer than the plain loop's.
    SORVEL_SECTIONS_TARGET static __m128d section (__m128d& s1, __m128d& s2, const SweepFilter::SectionCoefficients& c,
                                                   int i, __m128d u, bool highPass) noexcept
    {
        const __m128d d = _mm_sub_pd (u, s2);
        const __m128d a2 = _mm_set1_pd (c.a2[i]);
        const __m128d twoA2 = _mm_set1_pd (c.twoA2[i]);
        const __m128d lp = _mm_fmadd_pd (_mm_set1_pd (c.a3[i]), d, _mm_fmadd_pd (a2, s1, s2));
        const __m128d next1 = _mm_fmadd_pd (twoA2, d, _mm_mul_pd (_mm_set1_pd (c.keep1[i]), s1));
        s2 = _mm_fmadd_pd (_mm_set1_pd (c.twoA3[i]), d, _mm_fmadd_pd (twoA2, s1, s2));
        if (! highPass)
        {
            s1 = next1;
            return lp;
        }
        const __m128d bp = _mm_fmadd_pd (a2, d, _mm_mul_pd (_mm_set1_pd (c.a1[i]), s1));
        s1 = next1;
        return _mm_fnmadd_pd (_mm_set1_pd (c.k[i]), bp, _mm_sub_pd (u, lp));
    }
 #else
    static __m128d section (__m128d& s1, __m128d& s2, const SweepFilter::SectionCoefficients& c,
                            int i, __m128d u, bool highPass) noexcept
    {
        const __m128d d = _mm_sub_pd (u, s2);
        const __m128d a2 = _mm_set1_pd (c.a2[i]);
        const __m128d lp = _mm_add_pd (_mm_add_pd (s2, _mm_mul_pd (a2, s1)), _mm_mul_pd (_mm_set1_pd (c.a3[i]), d));
        const __m128d twoA2 = _mm_set1_pd (c.twoA2[i]);
        const __m128d next1 = _mm_add_pd (_mm_mul_pd (_mm_set1_pd (c.keep1[i]), s1), _mm_mul_pd (twoA2, d));
        s2 = _mm_add_pd (_mm_add_pd (s2, _mm_mul_pd (twoA2, s1)), _mm_mul_pd (_mm_set1_pd (c.twoA3[i]), d));
        if (! highPass)
        {
            s1 = next1;
            return lp;
        }
        const __m128d bp = _mm_add_pd (_mm_mul_pd (_mm_set1_pd (c.a1[i]), s1), _mm_mul_pd (a2, d));
        s1 = next1;
        return _mm_sub_pd (_mm_sub_pd (u, _mm_mul_pd (_mm_set1_pd (c.k[i]), bp)), lp);
    }
 #endif

    // held: every sample takes the coefficients of sample 0 (which the
    // compiler then loads once, outside the loop).
    template <bool held>
    SORVEL_SECTIONS_TARGET static void runSections (SweepFilter::Section* left, SweepFilter::Section* right,
                                                    const SweepFilter::SectionCoefficients& first,
                                                    const SweepFilter::SectionCoefficients& second, bool highPass,
                                                    bool slope24, float* l, float* r, int n) noexcept
    {
        __m128d s01 = _mm_set_pd (right[0].s1, left[0].s1), s02 = _mm_set_pd (right[0].s2, left[0].s2);
        __m128d s11 = _mm_set_pd (right[1].s1, left[1].s1), s12 = _mm_set_pd (right[1].s2, left[1].s2);

        for (int i = 0; i < n; ++i)
        {
            const int at = held ? 0 : i;
            const __m128d u = _mm_cvtps_pd (_mm_unpacklo_ps (_mm_load_ss (l + i), _mm_load_ss (r + i)));
            __m128d y = section (s01, s02, first, at, u, highPass);
            if (slope24)
                y = section (s11, s12, second, at, y, highPass);
            const __m128 out = _mm_cvtpd_ps (y);
            _mm_store_ss (l + i, out);
            _mm_store_ss (r + i, _mm_shuffle_ps (out, out, 1));
        }

        const auto unpack = [] (__m128d pair, double& leftValue, double& rightValue) noexcept {
            alignas (16) double v[2];
            _mm_store_pd (v, pair);
            leftValue = v[0];
            rightValue = v[1];
        };
        unpack (s01, left[0].s1, right[0].s1);
        unpack (s02, left[0].s2, right[0].s2);
        unpack (s11, left[1].s1, right[1].s1);
        unpack (s12, left[1].s2, right[1].s2);
    }

    static void stereoSections (SweepFilter::Section* left, SweepFilter::Section* right,
                                const SweepFilter::SectionCoefficients& first,
                                const SweepFilter::SectionCoefficients& second, bool highPass, bool slope24,
                                bool held, float* l, float* r, int n) noexcept
    {
        if (held)
            runSections<true> (left, right, first, second, highPass, slope24, l, r, n);
        else
            runSections<false> (left, right, first, second, highPass, slope24, l, r, n);
    }
    static constexpr auto stereo = &stereoSections;
#else
    static constexpr decltype (ChunkKernels::stereoSections) stereo = nullptr;
#endif

    static ChunkKernels make (const char* name) noexcept
    {
        return { &tablePositions, &cutoffGains, &expInPlace, &sectionCoefficients, stereo, name };
    }
};

/*
 * Provides the scalar form of the per-chunk arithmetic and picks the set of kernels the process
 * uses. A set is a table of function pointers, so the choice is made once and not per sample. The
 * choice tries the compiled-in sets from widest to narrowest and takes the first the CPU supports,
 * while available lists them the other way round, starting with the scalar one.
 */
#include "ChunkKernels.h"

#include <cmath>

#include "CpuFeatures.h"

#if SORVEL_HAS_XSIMD
 #include "ChunkKernelsImpl.h"
#endif

// Built in files of their own, compiled for those instruction sets.
#if SORVEL_HAS_XSIMD && SORVEL_CHUNK_KERNELS_AVX2
const ChunkKernels& chunkKernelsAvx2() noexcept;
#endif
#if SORVEL_HAS_XSIMD && SORVEL_CHUNK_KERNELS_AVX512
const ChunkKernels& chunkKernelsAvx512() noexcept;
#endif

namespace
{
// The plain formulas, for builds without the vector library.
struct ScalarChunkKernels
{
    static void tablePositions (double chunkPhase, double b, double cycle, bool loop,
                                int n, float* positions) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            const double p = ((double) i * b + chunkPhase) / cycle;
            double x;
            if (loop)
            {
                x = p - std::floor (p);
            }
            else
            {
                // The comparison is false for NaN, so NaN becomes 0; p = 1.5 is limited to 1 and
                // gives position 4096.
                const double lower = p > 0.0 ? p : 0.0;
                x = lower < 1.0 ? lower : 1.0;
            }
            // x is rounded to float before the scaling, so a loop position just below 1 can come
            // out as 4096 itself.
            positions[i] = (float) x * 4096.0f;
        }
    }

    static void cutoffGains (const SweepFilter::Sweep& sweep, const float* envelope, const double* base,
                             const double* lnToKnee, int n, double* gains) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            float v = envelope[i] > 0.0f ? envelope[i] : 0.0f;
            v = v < 1.0f ? v : 1.0f;
            const double e = (double) v;
            const double l1 = lnToKnee != nullptr ? lnToKnee[i] : sweep.lnToKnee;
            double y = e * l1;
            // The second slope is added on top of the first and starts from 0 at the knee, so the
            // curve has no jump there; at e = 1 it adds lnToEnd, making y = l1 + lnToEnd.
            if (e > SweepFilter::knee)
                y = e * l1 + (e - SweepFilter::knee) * (sweep.lnToEnd / (1.0 - SweepFilter::knee));
            double f = (base != nullptr ? base[i] : sweep.base) * std::exp (y);
            // The negated test also sends a NaN cutoff to the lowest value.
            if (! (f > SweepFilter::lowestCutoff))
                f = SweepFilter::lowestCutoff;
            f = f < sweep.ceiling ? f : sweep.ceiling;
            gains[i] = std::tan (f * (SweepFilter::pi / sweep.sampleRate));
        }
    }

    static void expInPlace (double* x, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            x[i] = std::exp (x[i]);
    }

    static void sectionCoefficients (const double* gains, SweepFilter::SectionCoefficients& c, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            const double g = gains[i];
            // With k = 1 and g = 1 the divisor is 3: a1, a2 and a3 are all 1/3, keep1 is -1/3 and
            // twoA2 is 2/3.
            c.a1[i] = 1.0 / ((c.k[i] + g) * g + 1.0);
            c.a2[i] = g * c.a1[i];
            c.a3[i] = g * c.a2[i];
            c.keep1[i] = 2.0 * c.a1[i] - 1.0;
            c.twoA2[i] = 2.0 * c.a2[i];
            c.twoA3[i] = 2.0 * c.a3[i];
        }
    }
};

const ChunkKernels scalarKernels { &ScalarChunkKernels::tablePositions, &ScalarChunkKernels::cutoffGains,
                                   &ScalarChunkKernels::expInPlace, &ScalarChunkKernels::sectionCoefficients,
                                   nullptr, "scalar" };

#if SORVEL_HAS_XSIMD
const ChunkKernels baselineKernels = VectorChunkKernels<xsimd::default_arch>::make (xsimd::default_arch::name());
#endif

const ChunkKernels& chooseKernels() noexcept
{
#if SORVEL_HAS_XSIMD && SORVEL_CHUNK_KERNELS_AVX512
    // The CPU is asked before the call, since the file holding the called function is itself
    // compiled for that instruction set.
    if (CpuFeatures::ofThisMachine().avx512)
        return chunkKernelsAvx512();
#endif
#if SORVEL_HAS_XSIMD && SORVEL_CHUNK_KERNELS_AVX2
    if (CpuFeatures::ofThisMachine().avx2)
        return chunkKernelsAvx2();
#endif
#if SORVEL_HAS_XSIMD
    return baselineKernels;
#else
    return scalarKernels;
#endif
}
} // namespace

const ChunkKernels& ChunkKernels::forThisMachine() noexcept
{
    static const ChunkKernels& chosen = chooseKernels();
    return chosen;
}

int ChunkKernels::available (const ChunkKernels** sets, int capacity) noexcept
{
    int count = 0;
    const auto add = [&] (const ChunkKernels& k) {
        // Sets beyond capacity are left out, the widest first, and the returned count covers only
        // those written.
        if (count < capacity)
            sets[count++] = &k;
    };
    add (scalarKernels);
#if SORVEL_HAS_XSIMD
    add (baselineKernels);
#endif
#if SORVEL_HAS_XSIMD && SORVEL_CHUNK_KERNELS_AVX2
    if (CpuFeatures::ofThisMachine().avx2)
        add (chunkKernelsAvx2());
#endif
#if SORVEL_HAS_XSIMD && SORVEL_CHUNK_KERNELS_AVX512
    if (CpuFeatures::ofThisMachine().avx512)
        add (chunkKernelsAvx512());
#endif
    return count;
}

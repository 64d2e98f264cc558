#pragma once

#include "SweepFilter.h"

// The engine's per-chunk arithmetic that does not depend on earlier samples,
// done for a whole chunk at once with vector instructions: the lanes' cycle
// positions, the sweep filters' cutoff law (one exp and one tan per sample)
// and their section coefficients.
//
// The machine's widest supported set is chosen once at run time (AVX-512 or
// AVX2 where the CPU has it; the x86-64 baseline SSE2 otherwise; plain scalar
// code where the build has no vector library). Every kernel computes sample
// by sample what the scalar formulas compute: the positions and coefficients
// with the same IEEE operations in the same order (hence bit for bit); exp
// and tan (written in ChunkKernelsImpl.h; on AVX-512 with fused
// multiply-adds) within a few units in the last place of std::exp and
// std::tan; the cutoff law's two quotients as products with their
// reciprocals (a rounding apart).
struct ChunkKernels
{
    static constexpr int maxSamples = 64;

    // The double arrays handed to the kernels hold this many values: the
    // kernels work in whole vectors of up to 8 and may read and write the
    // values past numSamples (which are ignored).
    static constexpr int paddedLength = maxSamples + 8;

    // Scaled table positions (0..4096, float) of the samples of one chunk:
    // sample i sits at p = (i x beatsPerSample + chunkPhase) / cycle, in
    // double; loop mode wraps p to its fraction (also for negative p),
    // one-shot mode limits it to 0..1 (NaN to 0); the result is rounded to
    // float and multiplied by 4096 in single precision.
    void (*tablePositions) (double chunkPhase, double beatsPerSample, double cycle, bool loop,
                            int numSamples, float* positions) noexcept;

    // Prewarped integrator gains g = tan (cutoff x pi / fs) for envelope
    // values (limited to 0..1, NaN read as 0). base and lnToKnee give a
    // per-sample base cutoff and ln (knee end / base) while the filter's base
    // cutoff glides; null takes the sweep's own. The envelope array is read
    // for numSamples values only.
    void (*cutoffGains) (const SweepFilter::Sweep& sweep, const float* envelope, const double* base,
                         const double* lnToKnee, int numSamples, double* gains) noexcept;

    // x[i] <- exp (x[i]).
    void (*expInPlace) (double* x, int numSamples) noexcept;

    // Section coefficients for the gains g and the dampings k already in
    // section.k: a1 = 1 / ((k + g) g + 1), a2 = g a1, a3 = g a2, and the
    // folded state update 2 a1 - 1, 2 a2, 2 a3.
    void (*sectionCoefficients) (const double* gains, SweepFilter::SectionCoefficients& section,
                                 int numSamples) noexcept;

    // Runs the sections of one stretch over two channels in place, both as
    // one vector, with the arithmetic of SweepFilter's own loop (the folded
    // state update), states in left[0..1] and right[0..1]; the AVX-512 set
    // fuses its products into the sums (a rounding apart). left and right
    // may be the same samples (one channel with a twin of its states). Null
    // where the set has nothing better than that loop (it exists for the
    // sets with three-operand instructions and broadcast loads). held: all
    // samples take the coefficients of sample 0 (only those are filled in).
    void (*stereoSections) (SweepFilter::Section* left, SweepFilter::Section* right,
                            const SweepFilter::SectionCoefficients& first, const SweepFilter::SectionCoefficients& second,
                            bool highPass, bool slope24, bool held, float* leftSamples, float* rightSamples,
                            int numSamples) noexcept;

    const char* name;

    // The kernels for this machine, chosen on the first call: call it once
    // outside the audio thread (the engine does so when it is constructed).
    static const ChunkKernels& forThisMachine() noexcept;

    // Every set this build and CPU can run, widest last; for tests.
    static int available (const ChunkKernels** sets, int capacity) noexcept;
};

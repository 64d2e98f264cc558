// The chunk kernels for CPUs with AVX2. The build compiles this file alone
// with AVX2 enabled, without contraction into fused multiply-adds (and
// defines SORVEL_CHUNK_KERNELS_AVX2); ChunkKernels calls into it only after
// checking that the CPU has AVX2 and FMA (MSVC's /arch:AVX2 may use fused
// multiply-adds, which every CPU with AVX2 is meant to have but a virtual
// machine may leave out).

#if SORVEL_HAS_XSIMD && SORVEL_CHUNK_KERNELS_AVX2

 // The vector library is header only: renamed here, its code compiled for
 // this set gets names of its own, so the linker cannot hand one of its
 // out-of-line functions to the baseline build of the same code (or the
 // other way round).
 #define xsimd sorvel_xsimd_avx2
 #include "ChunkKernelsImpl.h"

const ChunkKernels& chunkKernelsAvx2() noexcept;

const ChunkKernels& chunkKernelsAvx2() noexcept
{
    static const ChunkKernels kernels = VectorChunkKernels<xsimd::avx2>::make ("avx2");
    return kernels;
}

#endif

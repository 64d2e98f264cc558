// The chunk kernels for CPUs with AVX-512 (F, CD, DQ and BW). The build
// compiles this file alone for that set, without contraction into fused
// multiply-adds (and defines SORVEL_CHUNK_KERNELS_AVX512); ChunkKernels calls
// into it only after checking that the CPU has it.

#if SORVEL_HAS_XSIMD && SORVEL_CHUNK_KERNELS_AVX512

 // GCC 12's AVX-512 intrinsic headers start some results from a deliberately
 // undefined register, which its flow analysis reports as uninitialised.
 #if defined(__GNUC__) && ! defined(__clang__)
  #pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
  #pragma GCC diagnostic ignored "-Wuninitialized"
 #endif

 // The vector library is header only: renamed here, its code compiled for
 // this set gets names of its own, so the linker cannot hand one of its
 // out-of-line functions to the baseline build of the same code (or the
 // other way round).
 #define xsimd sorvel_xsimd_avx512
 #include "ChunkKernelsImpl.h"

const ChunkKernels& chunkKernelsAvx512() noexcept;

const ChunkKernels& chunkKernelsAvx512() noexcept
{
    static const ChunkKernels kernels = VectorChunkKernels<xsimd::avx512bw>::make ("avx512");
    return kernels;
}

#endif

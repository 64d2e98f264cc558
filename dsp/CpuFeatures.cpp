#include "CpuFeatures.h"

#if defined(__x86_64__) || defined(_M_X64)
 #if defined(_MSC_VER)
  #include <immintrin.h>
  #include <intrin.h>
 #else
  #include <cpuid.h>
 #endif
#endif

namespace
{
constexpr bool bit (std::uint64_t word, int n) noexcept { return ((word >> n) & 1u) != 0; }

CpuFeatures::Words readWords() noexcept
{
    CpuFeatures::Words words;
#if defined(__x86_64__) || defined(_M_X64)
 #if defined(_MSC_VER)
    int r[4] {};
    __cpuid (r, 0);
    words.maxLeaf = (std::uint32_t) r[0];
    if (words.maxLeaf >= 1)
    {
        __cpuid (r, 1);
        words.leaf1Ecx = (std::uint32_t) r[2];
    }
    if (words.maxLeaf >= 7)
    {
        __cpuidex (r, 7, 0);
        words.leaf7Ebx = (std::uint32_t) r[1];
    }
    if (bit (words.leaf1Ecx, 27))
        words.xcr0 = _xgetbv (0);
 #else
    unsigned a = 0, b = 0, c = 0, d = 0;
    words.maxLeaf = (std::uint32_t) __get_cpuid_max (0, nullptr);
    if (words.maxLeaf >= 1 && __get_cpuid (1, &a, &b, &c, &d))
        words.leaf1Ecx = c;
    if (words.maxLeaf >= 7 && __get_cpuid_count (7, 0, &a, &b, &c, &d))
        words.leaf7Ebx = b;
    if (bit (words.leaf1Ecx, 27))
    {
        // xgetbv with ECX = 0, written out so that no XSAVE code generation is needed.
        unsigned low = 0, high = 0;
        __asm__ volatile ("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
        words.xcr0 = ((std::uint64_t) high << 32) | low;
    }
 #endif
#endif
    return words;
}
} // namespace

CpuFeatures CpuFeatures::fromWords (const Words& w) noexcept
{
    CpuFeatures features;
    if (w.maxLeaf < 7 || ! bit (w.leaf1Ecx, 27))
        return features;

    // XCR0: SSE (1) and AVX (2) state for 256-bit registers; opmask (5),
    // upper halves of ZMM0-15 (6) and ZMM16-31 (7) for AVX-512.
    const bool osAvx = bit (w.xcr0, 1) && bit (w.xcr0, 2);
    const bool osAvx512 = osAvx && bit (w.xcr0, 5) && bit (w.xcr0, 6) && bit (w.xcr0, 7);

    // The AVX2 set needs FMA too: compilers that target AVX2 (MSVC's
    // /arch:AVX2) may emit fused multiply-adds in its code.
    const bool avx = bit (w.leaf1Ecx, 28);
    const bool fma = bit (w.leaf1Ecx, 12);
    features.avx2 = osAvx && avx && fma && bit (w.leaf7Ebx, 5);
    features.avx512 = osAvx512 && features.avx2 && bit (w.leaf7Ebx, 16) && bit (w.leaf7Ebx, 17)
                      && bit (w.leaf7Ebx, 28) && bit (w.leaf7Ebx, 30);
    return features;
}

const CpuFeatures& CpuFeatures::ofThisMachine() noexcept
{
    static const CpuFeatures features = fromWords (readWords());
    return features;
}

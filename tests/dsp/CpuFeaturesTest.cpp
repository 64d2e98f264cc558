/*
 * Feeds hand-made register words to the feature decision and compares its AVX2 and AVX-512 answers
 * with a table, so that combinations the test machine lacks are covered too. On x86-64 with a
 * GNU-compatible compiler, a second test compares the answers for the running CPU with the
 * compiler's own checks. The two tests share no state.
 */
#include <gtest/gtest.h>

#include "CpuFeatures.h"

namespace
{
constexpr std::uint32_t osxsave = 1u << 27, avx = 1u << 28, fma = 1u << 12;
// avx512 joins four feature bits and all four are required: the row without BW clears bit 30 alone
// and expects false.
constexpr std::uint32_t avx2 = 1u << 5, avx512 = (1u << 16) | (1u << 17) | (1u << 28) | (1u << 30);
// 0xe7 contains 0x7, so the wider state includes the narrower one; the table's 0x3 lacks bit 2 and
// rules out both sets.
constexpr std::uint64_t ymmState = 0x7, zmmState = 0xe7;
} // namespace

// A set is used only when the CPU has it and the OS keeps its registers.
TEST (CpuFeatures, ASetCountsOnlyWithTheOperatingSystemsSupport)
{
    struct Case
    {
        const char* what;
        CpuFeatures::Words words;
        bool avx2, avx512;
    };

    // The first word is the highest leaf: 6 rules out both sets although leaf 7 bits are filled
    // in, while 13 passes just as 7 does.
    const Case cases[] = {
        { "everything", { 7, osxsave | avx | fma, avx2 | avx512, zmmState }, true, true },
        { "AVX-512 state off in XCR0", { 7, osxsave | avx | fma, avx2 | avx512, ymmState }, true, false },
        { "no AVX state in XCR0", { 7, osxsave | avx | fma, avx2 | avx512, 0x3 }, false, false },
        { "XSAVE not enabled by the OS", { 7, avx | fma, avx2 | avx512, zmmState }, false, false },
        { "no leaf 7", { 6, osxsave | avx | fma, avx2 | avx512, zmmState }, false, false },
        { "AVX2 only", { 13, osxsave | avx | fma, avx2, zmmState }, true, false },
        { "AVX-512 without BW", { 13, osxsave | avx | fma, avx2 | (avx512 & ~(1u << 30)), zmmState }, true, false },
        { "AVX2 without FMA", { 13, osxsave | avx, avx2, ymmState }, false, false },
        { "AVX-512 without FMA", { 13, osxsave | avx, avx2 | avx512, zmmState }, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto features = CpuFeatures::fromWords (c.words);
        EXPECT_EQ (features.avx2, c.avx2);
        EXPECT_EQ (features.avx512, c.avx512);
    }
}

#if (defined(__x86_64__) && defined(__GNUC__))
// The compiler's run-time library checks the same CPU and OS bits.
TEST (CpuFeatures, ThisMachineAgreesWithTheCompilersRuntimeCheck)
{
    const auto& features = CpuFeatures::ofThisMachine();
    // FMA is part of both comparisons because the table above refuses either set without it.
    EXPECT_EQ (features.avx2, __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma"));
    EXPECT_EQ (features.avx512, __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512cd")
                                    && __builtin_cpu_supports ("avx512dq") && __builtin_cpu_supports ("avx512bw")
                                    && __builtin_cpu_supports ("fma") && __builtin_cpu_supports ("avx2"));
}
#endif

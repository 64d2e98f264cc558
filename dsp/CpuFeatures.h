#pragma once

#include <cstdint>

// Which of the wider x86-64 instruction sets the chunk kernels may use here.
// A set counts only when the CPU has it and the operating system saves its
// registers on a context switch (XCR0); a CPU flag alone is not enough, as
// under an OS or hypervisor that leaves AVX or AVX-512 state switched off.
struct CpuFeatures
{
    bool avx2 = false;   // with FMA
    bool avx512 = false; // F, CD, DQ and BW, with AVX2 and FMA

    // The words of the CPU's identification that decide it.
    struct Words
    {
        std::uint32_t maxLeaf = 0;      // leaf 0, EAX
        std::uint32_t leaf1Ecx = 0;     // FMA (12), OSXSAVE (27), AVX (28)
        std::uint32_t leaf7Ebx = 0;     // AVX2 (5), AVX-512 F (16), DQ (17), CD (28), BW (30)
        std::uint64_t xcr0 = 0;         // read only when OSXSAVE is set
    };

    static CpuFeatures fromWords (const Words& words) noexcept;

    // This machine's, read once.
    static const CpuFeatures& ofThisMachine() noexcept;
};

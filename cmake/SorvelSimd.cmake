# Vector math for the DSP core's chunk kernels: xsimd (header only, Debian's
# libxsimd-dev; on Windows e.g. from vcpkg). Without it the kernels are plain
# scalar code. On x86-64 two more files are compiled for AVX2 and for AVX-512,
# chosen at run time when the CPU has them; everything else keeps the target's
# baseline, so the module loads on any x86-64 CPU. Those files keep every
# product and sum rounded on its own (no contraction into fused multiply-adds).
function(sorvel_simd target)
    find_package(xsimd QUIET)
    if(NOT xsimd_FOUND)
        message(STATUS "xsimd not found: the DSP core's chunk kernels are scalar")
        return()
    endif()
    # Header only: take its include directories (Debian's package config also
    # names the optional xtl library as a link dependency, which is not needed).
    get_target_property(_xsimd_includes xsimd INTERFACE_INCLUDE_DIRECTORIES)
    target_include_directories(${target} SYSTEM PRIVATE ${_xsimd_includes})
    target_compile_definitions(${target} PRIVATE SORVEL_HAS_XSIMD=1)
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|x64)$")
        if(MSVC)
            set(_avx2 /arch:AVX2 /fp:precise)
            set(_avx512 /arch:AVX512 /fp:precise)
        else()
            set(_avx2 -mavx2 -ffp-contract=off)
            set(_avx512 -mavx512f -mavx512cd -mavx512dq -mavx512bw -ffp-contract=off)
        endif()
        set_property(SOURCE ${PROJECT_SOURCE_DIR}/dsp/ChunkKernelsAvx2.cpp APPEND PROPERTY COMPILE_OPTIONS ${_avx2})
        set_property(SOURCE ${PROJECT_SOURCE_DIR}/dsp/ChunkKernelsAvx512.cpp APPEND PROPERTY COMPILE_OPTIONS ${_avx512})
        target_compile_definitions(${target} PRIVATE SORVEL_CHUNK_KERNELS_AVX2=1 SORVEL_CHUNK_KERNELS_AVX512=1)
    endif()
endfunction()

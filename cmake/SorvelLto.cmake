# Link-time optimisation of the shipped plug-in (Release builds).
#
# With GCC the plug-in's shared code (the framework modules and our glue) is
# compiled once into "fat" objects that hold both the optimiser's intermediate
# form and ordinary machine code. The plug-in formats link the intermediate form
# with whole-program optimisation, its partitions compiled in parallel; test
# programs, benchmarks and tools link the machine code and skip it, so none of
# them repeats the whole-program optimisation of the framework. The shipped
# module is optimised exactly as with the framework's own LTO flags: the number
# of parallel jobs does not change how the program is partitioned.
#
# GCC runs as many partitions at once as the machine has processors, also
# when the build may only use some of them (a build pinned to two cores, or
# several links at once); SORVEL_LTO_JOBS sets the number (the Makefile gives
# it the build's job count).
#
# Other compilers keep the framework's recommended LTO flags on the shared code.
# So does GCC in a build of the plug-in alone (no tests, no benchmarks, as
# `make demo` configures it), where nothing else links the shared code.

if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(SORVEL_GCC_LTO ON)
else()
    set(SORVEL_GCC_LTO OFF)
endif()
set(SORVEL_LTO_JOBS "auto" CACHE STRING "Parallel jobs of a link-time optimised link (GCC): a number or 'auto'")
if(NOT SORVEL_LTO_JOBS MATCHES "^(auto|[1-9][0-9]*)$")
    message(FATAL_ERROR "SORVEL_LTO_JOBS must be 'auto' or a positive number, not '${SORVEL_LTO_JOBS}'")
endif()
if(SORVEL_GCC_LTO AND (SORVEL_BUILD_TESTS OR SORVEL_BUILD_BENCHMARKS))
    set(SORVEL_FAT_LTO ON)
else()
    set(SORVEL_FAT_LTO OFF)
endif()

# The shared code target of the plug-in (linked by every format wrapper).
function(sorvel_lto_shared_code target)
    if(SORVEL_FAT_LTO)
        target_compile_options(${target} PRIVATE "$<$<CONFIG:Release>:-flto;-ffat-lto-objects>")
    elseif(SORVEL_GCC_LTO)
        target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-flto>)
    else()
        target_link_libraries(${target} PUBLIC juce::juce_recommended_lto_flags)
    endif()
endfunction()

# A plug-in format target: its wrapper sources and its link use LTO.
function(sorvel_lto_format target)
    if(SORVEL_GCC_LTO)
        target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-flto>)
        target_link_options(${target} PRIVATE $<$<CONFIG:Release>:-flto=${SORVEL_LTO_JOBS}>)
    endif()
endfunction()

# A program that links the shared code but is not shipped: machine code only.
function(sorvel_link_without_lto target)
    if(SORVEL_FAT_LTO)
        target_link_options(${target} PRIVATE $<$<CONFIG:Release>:-fno-lto>)
    endif()
endfunction()

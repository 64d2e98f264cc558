# Link-time optimisation of the shipped plug-in (Release builds).
#
# With GCC our own sources of the plug-in (its shared code: dsp glue,
# processor, editor, sound library; and the Standalone application's) are
# compiled into "fat" objects that hold both the optimiser's intermediate form
# and ordinary machine code. The plug-in formats link the intermediate form
# with whole-program optimisation, its partitions compiled in parallel; test
# programs, benchmarks and tools link the machine code and skip it.
#
# The framework's module sources (in the shared code and in each format's
# wrapper) are compiled to machine code only, once, at the same optimisation
# level. Our code calls into them across their public interfaces, which are
# the same with or without the optimiser's whole view; with their intermediate
# form in the links, each format's link compiled all of the framework again
# (about two minutes per format on two cores). Each of their functions and
# data gets a section of its own, which the format links drop when nothing
# uses it, as the whole-program optimisation did. The modules still export
# only their entry points (runtime/*.map).
#
# The objects and the format links are the same whether the build folder is
# configured with or without the tests and benchmarks, so `make test` after
# `make demo` in one folder reuses the demo's plug-in modules.
#
# GCC runs as many partitions at once as the machine has processors, also
# when the build may only use some of them (a build pinned to two cores, or
# several links at once); SORVEL_LTO_JOBS sets the number (the Makefile gives
# it the build's job count).
#
# Other compilers keep the framework's recommended LTO flags on the shared code.

if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(SORVEL_GCC_LTO ON)
else()
    set(SORVEL_GCC_LTO OFF)
endif()
set(SORVEL_LTO_JOBS "auto" CACHE STRING "Parallel jobs of a link-time optimised link (GCC): a number or 'auto'")
if(NOT SORVEL_LTO_JOBS MATCHES "^(auto|[1-9][0-9]*)$")
    message(FATAL_ERROR "SORVEL_LTO_JOBS must be 'auto' or a positive number, not '${SORVEL_LTO_JOBS}'")
endif()

# The shared code target of the plug-in (linked by every format wrapper).
# Its folder is also where the framework makes the format targets, so the
# framework's module sources are set to machine code here for all of them.
function(sorvel_lto_shared_code target)
    if(SORVEL_GCC_LTO)
        target_compile_options(${target} PRIVATE "$<$<CONFIG:Release>:-flto;-ffat-lto-objects>")
        file(GLOB _module_sources "${SORVEL_JUCE_DIR}/modules/*/*.cpp" "${SORVEL_JUCE_DIR}/modules/*/*.c")
        set_property(SOURCE ${_module_sources} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS
            "$<$<CONFIG:Release>:-fno-lto;-ffunction-sections;-fdata-sections>")
    else()
        target_link_libraries(${target} PUBLIC juce::juce_recommended_lto_flags)
    endif()
endfunction()

# A plug-in format target: its own sources (the Standalone application's) and
# its link use LTO; the framework's wrapper sources are machine code.
function(sorvel_lto_format target)
    if(SORVEL_GCC_LTO)
        target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-flto>)
        target_link_options(${target} PRIVATE "$<$<CONFIG:Release>:-flto=${SORVEL_LTO_JOBS};LINKER:--gc-sections>")
    endif()
endfunction()

# A program that links the shared code but is not shipped: machine code only.
function(sorvel_link_without_lto target)
    if(SORVEL_GCC_LTO)
        target_link_options(${target} PRIVATE $<$<CONFIG:Release>:-fno-lto>)
    endif()
endfunction()

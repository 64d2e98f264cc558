# Precompiled framework headers for our own sources.
#
# Every source of ours that uses the framework includes its module headers,
# about 180,000 lines, and spends three quarters of its compile time reading
# them (4 to 5 of its 6 seconds). A target with more than a handful of such
# sources reads them once, into a precompiled header, and its sources start
# from there. The framework's own module sources, which the plug-in's shared
# code compiles too, keep their own way in: they set switches before they
# include their headers.
#
# GCC on Linux; other compilers and systems keep the plain build.

if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(_sorvel_pch_default ON)
else()
    set(_sorvel_pch_default OFF)
endif()
option(SORVEL_PRECOMPILE_HEADERS "Precompile the framework's headers for our own sources" ${_sorvel_pch_default})

# ccache takes a precompiled header into account only with its sloppiness
# "pch_defines,time_macros" (and, as the header has only just been written,
# "include_file_mtime,include_file_ctime"); the targets that use one are
# compiled through ccache with these settings.
if(SORVEL_PRECOMPILE_HEADERS AND SORVEL_CCACHE)
    find_program(SORVEL_ENV env)
    if(SORVEL_ENV)
        set(_sorvel_env "${SORVEL_ENV}")
    else()
        set(_sorvel_env "${CMAKE_COMMAND}" -E env)
    endif()
    set(SORVEL_PCH_CCACHE_LAUNCHER ${_sorvel_env}
        "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime" "${SORVEL_CCACHE}")
endif()

# target: a target with many C++ sources that include the same large headers.
# Further arguments: the headers, e.g. <gtest/gtest.h>.
function(sorvel_precompile_headers target)
    if(NOT SORVEL_PRECOMPILE_HEADERS)
        return()
    endif()
    set(_headers ${ARGN})
    list(TRANSFORM _headers REPLACE "^(.+)$" "$<$<COMPILE_LANGUAGE:CXX>:\\1>")
    target_precompile_headers(${target} PRIVATE ${_headers})
    get_target_property(_launcher ${target} CXX_COMPILER_LAUNCHER)
    if(SORVEL_PCH_CCACHE_LAUNCHER AND _launcher STREQUAL SORVEL_CCACHE)
        set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER "${SORVEL_PCH_CCACHE_LAUNCHER}")
    endif()
endfunction()

# target: a target whose C++ sources use the framework (its audio plug-in,
# hosting and audio file modules). Further arguments: more headers.
function(sorvel_precompile_juce_headers target)
    sorvel_precompile_headers(${target}
        <juce_audio_processors/juce_audio_processors.h> <juce_audio_formats/juce_audio_formats.h> ${ARGN})
endfunction()

# The plug-in's shared code also compiles the framework's module sources.
function(sorvel_precompile_juce_headers_shared_code target)
    if(NOT SORVEL_PRECOMPILE_HEADERS)
        return()
    endif()
    sorvel_precompile_juce_headers(${target})
    file(GLOB _module_sources "${SORVEL_JUCE_DIR}/modules/*/*.cpp" "${SORVEL_JUCE_DIR}/modules/*/*.c"
        "${SORVEL_JUCE_DIR}/modules/*/*.mm")
    set_source_files_properties(${_module_sources} TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# What the shipped Linux programs need from the machine they run on.
#
# A plug-in module shares its process with the host, which brings its own C++
# runtime, often an older or a newer one than ours. The modules, the
# Standalone application and sorvel-render therefore carry the C++ runtime
# (libstdc++) inside, with every symbol of the static libraries kept
# local (--exclude-libs,ALL): the host's runtime and ours never meet, and the
# module exports only its entry points. The JPEG decoder is linked the same
# way: Debian's libjpeg.so.62 is not on every desktop (others name it
# libjpeg.so.8). What stays dynamic is the C library and what every desktop
# has: libm, libgcc_s, libpng16, zlib, FreeType and Fontconfig. The oldest C
# library they load with is glibc 2.34 (x86-64).
#
# Linux with GCC only; the sanitizer builds keep the shared runtime (their
# runtimes interpose on it), and Windows and macOS are left as they are.

option(SORVEL_PORTABLE_RUNTIME "Link the C++ runtime and libjpeg statically into the shipped Linux programs" ON)

if(SORVEL_PORTABLE_RUNTIME AND CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU"
   AND SORVEL_SANITIZE STREQUAL "")
    set(SORVEL_STATIC_RUNTIME ON)
else()
    set(SORVEL_STATIC_RUNTIME OFF)
endif()

# Replaces the framework's shared libjpeg by the static archive. Call after
# the framework has been added.
function(sorvel_static_image_libraries)
    if(NOT SORVEL_STATIC_RUNTIME OR NOT TARGET pkgconfig_JUCE_IMG_LINUX_DEPS)
        return()
    endif()
    get_target_property(_libs pkgconfig_JUCE_IMG_LINUX_DEPS INTERFACE_LINK_LIBRARIES)
    find_library(SORVEL_LIBJPEG_STATIC NAMES libjpeg.a)
    if(NOT SORVEL_LIBJPEG_STATIC)
        message(STATUS "no static libjpeg: the programs need the system's libjpeg")
        return()
    endif()
    set(_replaced "")
    foreach(_lib IN LISTS _libs)
        if(_lib MATCHES "(^|/)libjpeg\\.so$" OR _lib STREQUAL "jpeg")
            list(APPEND _replaced "${SORVEL_LIBJPEG_STATIC}")
        else()
            list(APPEND _replaced "${_lib}")
        endif()
    endforeach()
    set_property(TARGET pkgconfig_JUCE_IMG_LINUX_DEPS PROPERTY INTERFACE_LINK_LIBRARIES "${_replaced}")
endfunction()

# A shipped program or module: the C++ runtime inside, its symbols local,
# and the few C library symbols newer than glibc 2.34 taken in their earlier
# versions (runtime/GlibcCompat.c). libgcc's unwinder stays the system's
# shared libgcc_s: its static copy would call _dl_find_object (glibc 2.35),
# and libgcc_s has a plain C interface that every system has.
function(sorvel_static_runtime target)
    if(SORVEL_STATIC_RUNTIME AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
        set(_compat "${PROJECT_SOURCE_DIR}/runtime/GlibcCompat.c")
        target_sources(${target} PRIVATE "${_compat}")
        # The symbol version directives are read by the assembler, which a
        # link-time optimised object would bypass.
        set_source_files_properties("${_compat}" TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS -fno-lto SKIP_PRECOMPILE_HEADERS ON)
        target_link_options(${target} PRIVATE -static-libstdc++ "LINKER:--exclude-libs,ALL"
            "LINKER:--wrap=arc4random" "LINKER:--wrap=hypot" "LINKER:--wrap=hypotf")
    elseif(SORVEL_STATIC_RUNTIME)
        target_link_options(${target} PRIVATE -static-libstdc++ "LINKER:--exclude-libs,ALL")
    endif()
endfunction()

# A plug-in module exports its entry points and nothing else, so that no
# template instance or type information of its C++ runtime can bind to the
# host's copies.
function(sorvel_module_exports target map)
    if(SORVEL_STATIC_RUNTIME)
        target_link_options(${target} PRIVATE "LINKER:--version-script=${map}")
        set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${map}")
    endif()
endfunction()

# libFLAC for the FLAC files of sorvel-render: the framework's own copy where
# its tree has one. Debian's framework sources come without it, and there the
# system's libFLAC (and the Ogg library it is built with) is used; the
# shipped program takes the static archives, as it does libjpeg's:
# libFLAC.so.12 is not on every desktop.
function(sorvel_link_flac target)
    if(EXISTS "${SORVEL_JUCE_DIR}/modules/juce_audio_formats/codecs/flac/all.h")
        return()
    endif()
    target_compile_definitions(${target} PUBLIC JUCE_INCLUDE_FLAC_CODE=0)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(SORVEL_FLAC REQUIRED flac)
    target_include_directories(${target} PUBLIC ${SORVEL_FLAC_INCLUDE_DIRS})
    if(SORVEL_STATIC_RUNTIME)
        find_library(SORVEL_FLAC_STATIC NAMES libFLAC.a)
        find_library(SORVEL_OGG_STATIC NAMES libogg.a)
        if(SORVEL_FLAC_STATIC AND SORVEL_OGG_STATIC)
            target_link_libraries(${target} PUBLIC "${SORVEL_FLAC_STATIC}" "${SORVEL_OGG_STATIC}")
            return()
        endif()
        message(STATUS "no static libFLAC: sorvel-render needs the system's libFLAC")
    endif()
    target_link_libraries(${target} PUBLIC ${SORVEL_FLAC_LINK_LIBRARIES})
endfunction()

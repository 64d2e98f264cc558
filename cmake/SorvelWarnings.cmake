# Warnings are errors in our own code; the framework's sources keep their own
# settings. Our code also gets SORVEL_OWN_CODE_OPTIONS (the sanitizer build's
# checks meant for our sources only).
function(sorvel_warnings target)
    if(MSVC)
        target_compile_options(${target} PRIVATE /W4 /WX)
    else()
        target_compile_options(${target} PRIVATE -Wall -Wextra -Werror ${SORVEL_OWN_CODE_OPTIONS})
    endif()
endfunction()

# For targets that compile framework sources next to ours: the flags apply to
# our files only.
function(sorvel_warnings_juce target)
    get_target_property(_sources ${target} SOURCES)
    foreach(_src IN LISTS _sources)
        if(_src MATCHES "${PROJECT_SOURCE_DIR}/(plugin|editor|library|dsp|standalone|tools|tests|benchmarks)/.*\\.cpp$")
            if(MSVC)
                set_property(SOURCE ${_src} APPEND PROPERTY COMPILE_OPTIONS /W4 /WX)
            else()
                set_property(SOURCE ${_src} APPEND PROPERTY COMPILE_OPTIONS -Wall -Wextra -Werror ${SORVEL_OWN_CODE_OPTIONS})
            endif()
        endif()
    endforeach()
endfunction()

# A static library that compiles framework modules (linked PRIVATE, so their
# sources are built once, here) hands its include paths and definitions to the
# executables that link it.
function(sorvel_export_juce_usage target)
    # The plug-in's per-format switches stay with the shared code: each format
    # wrapper sets its own, and must not also see the others turned on.
    target_compile_definitions(${target} INTERFACE
        "$<FILTER:$<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>,EXCLUDE,^(JucePlugin_Build_|JUCE_SHARED_CODE)>")
    target_include_directories(${target} INTERFACE
        $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
    # Debian's framework package builds against the system image libraries.
    if(TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
        target_link_libraries(${target} INTERFACE juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    endif()
endfunction()

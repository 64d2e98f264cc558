# SORVEL_SANITIZE=address gives AddressSanitizer with UndefinedBehaviorSanitizer,
# SORVEL_SANITIZE=thread gives ThreadSanitizer, SORVEL_SANITIZE=fuzzer the
# instrumentation for libFuzzer (clang); applied to every target.
# Undefined behaviour stays recoverable in the build so that the few reports
# from the framework's own sources can be suppressed at run time
# (tests/sanitizers/ubsan.supp); the test runner still halts on every other.
# -O1 keeps the framework's large sources quick to build with ASan and TSan. -g1 keeps
# the line tables that the reports' stack traces need and drops the rest of
# the debug information, which costs more to compile and link than it gives.
#
# The undefined-behaviour checks instrument our own code only (through
# SORVEL_OWN_CODE_OPTIONS, which the warning functions apply to our sources):
# on the framework's large sources they cost as much to compile as everything
# else together, and what they found there is suppressed anyway. ASan covers
# every source.
set(SORVEL_OWN_CODE_OPTIONS "")
if(SORVEL_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address -fno-omit-frame-pointer -O1 -g1)
    add_link_options(-fsanitize=address,undefined)
    set(SORVEL_OWN_CODE_OPTIONS -fsanitize=undefined)
elseif(SORVEL_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -O1 -g1)
    add_link_options(-fsanitize=thread)
elseif(SORVEL_SANITIZE STREQUAL "fuzzer")
    # Coverage instrumentation everywhere; the fuzz targets link the driver.
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
elseif(NOT SORVEL_SANITIZE STREQUAL "")
    message(FATAL_ERROR "SORVEL_SANITIZE must be empty, 'address' or 'thread'")
endif()

# The framework's hosting copy (sorvel_juce_host: the offline host's and the
# host tests' side of a hosted module) is compiled without AddressSanitizer's
# instrumentation in the ASan build; the runtime is linked all the same, so
# every allocation keeps its guard zones and the leak check sees it, and our
# own code on that side (the tool, the tests) and the hosted plug-in with its
# own framework copy stay instrumented. Its instrumented compile cost a fifth
# of the ASan build. ThreadSanitizer needs to see every synchronisation, so
# the TSan build instruments it as before.
function(sorvel_sanitize_hosting_framework target)
    if(SORVEL_SANITIZE STREQUAL "address")
        target_compile_options(${target} PRIVATE -fno-sanitize=address)
    endif()
endfunction()

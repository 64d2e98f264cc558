# SORVEL_SANITIZE=address gives AddressSanitizer with UndefinedBehaviorSanitizer,
# SORVEL_SANITIZE=thread gives ThreadSanitizer, SORVEL_SANITIZE=fuzzer the
# instrumentation for libFuzzer (clang); applied to every target.
if(SORVEL_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
elseif(SORVEL_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(SORVEL_SANITIZE STREQUAL "fuzzer")
    # Coverage instrumentation everywhere; the fuzz targets link the driver.
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
elseif(NOT SORVEL_SANITIZE STREQUAL "")
    message(FATAL_ERROR "SORVEL_SANITIZE must be empty, 'address' or 'thread'")
endif()

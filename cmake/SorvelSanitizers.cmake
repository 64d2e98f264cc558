# SORVEL_SANITIZE=address gives AddressSanitizer with UndefinedBehaviorSanitizer,
# SORVEL_SANITIZE=thread gives ThreadSanitizer; applied to every target.
if(SORVEL_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
elseif(SORVEL_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(NOT SORVEL_SANITIZE STREQUAL "")
    message(FATAL_ERROR "SORVEL_SANITIZE must be empty, 'address' or 'thread'")
endif()

#pragma once

#include <pthread.h>

#include <cstddef>
#include <functional>
#include <stdexcept>

// Runs `work` to its end on a thread of its own whose stack holds only
// `stackBytes`, as some hosts restore states on threads with small stacks:
// code that recurses as deep as its input overflows it and crashes.
inline void runOnSmallStack (const std::function<void()>& work, std::size_t stackBytes = 256 * 1024)
{
    pthread_attr_t attributes;
    pthread_attr_init (&attributes);
    pthread_attr_setstacksize (&attributes, stackBytes);

    auto body = [] (void* w) -> void* {
        (*static_cast<const std::function<void()>*> (w))();
        return nullptr;
    };

    pthread_t thread;
    const auto failed = pthread_create (&thread, &attributes, body, const_cast<std::function<void()>*> (&work));
    pthread_attr_destroy (&attributes);

    if (failed != 0)
        throw std::runtime_error ("cannot start a thread");

    pthread_join (thread, nullptr);
}

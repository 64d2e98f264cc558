// Counts what a watched thread does that an audio thread must never do:
// heap allocation through operator new and taking a mutex. Linking
// RealTimeWatch.cpp replaces the global allocation functions and wraps
// pthread_mutex_lock / pthread_mutex_trylock for the whole test program;
// threads that are not being watched are only passed through.
#pragma once

namespace realtime
{
// While one of these lives, the constructing thread is watched.
class WatchThisThread
{
public:
    WatchThisThread() noexcept;
    ~WatchThisThread();

    WatchThisThread (const WatchThisThread&) = delete;
    WatchThisThread& operator= (const WatchThisThread&) = delete;
};

long allocationsSeen() noexcept;
long locksSeen() noexcept;
void resetCounts() noexcept;
} // namespace realtime

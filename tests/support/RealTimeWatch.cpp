/*
 * Defines the global operator new and delete and the two pthread lock functions, so that calls to
 * them pass through here. Each counting hook first checks a per-thread flag, adds to a shared
 * atomic counter if it is set, and then does the real work through malloc or the next library's
 * lock function. The flag belongs to one thread, but the counters are sums over all watched
 * threads, so reset them before the stretch to be measured.
 */
#include "RealTimeWatch.h"

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <new>
#include <pthread.h>

namespace
{
thread_local bool watching = false;
std::atomic<long> allocations { 0 };
std::atomic<long> locks { 0 };

void* countedAllocation (std::size_t size)
{
    if (watching)
        allocations.fetch_add (1, std::memory_order_relaxed);
    // malloc may return null for zero bytes, but operator new must not, so a request for 0 asks
    // for 1.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* countedAllocationNoThrow (std::size_t size) noexcept
{
    try
    {
        return countedAllocation (size);
    }
    catch (...)
    {
        return nullptr;
    }
}

template <typename Function>
Function nextDefinition (std::atomic<Function>& cache, const char* name) noexcept
{
    // Looked up on first use: constructors of other libraries may lock
    // before this file's statics exist. Racing lookups find the same answer.
    auto f = cache.load (std::memory_order_acquire);
    if (f == nullptr)
    {
        // RTLD_NEXT skips this file's own wrapper and finds the definition behind it; a plain
        // lookup could return the wrapper and recurse without end.
        f = reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
        cache.store (f, std::memory_order_release);
    }
    return f;
}

using LockFunction = int (*) (pthread_mutex_t*);
std::atomic<LockFunction> nextLock { nullptr };
std::atomic<LockFunction> nextTryLock { nullptr };
} // namespace

namespace realtime
{
WatchThisThread::WatchThisThread() noexcept { watching = true; }
WatchThisThread::~WatchThisThread() { watching = false; }

long allocationsSeen() noexcept { return allocations.load(); }
long locksSeen() noexcept { return locks.load(); }

void resetCounts() noexcept
{
    allocations = 0;
    locks = 0;
}
} // namespace realtime

void* operator new (std::size_t size) { return countedAllocation (size); }
void* operator new[] (std::size_t size) { return countedAllocation (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return countedAllocationNoThrow (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return countedAllocationNoThrow (size); }
// Every form of new above takes its memory from malloc, so every delete must give it to free.
// Releases are not counted.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex) noexcept
{
    if (watching)
        locks.fetch_add (1, std::memory_order_relaxed);
    return nextDefinition (nextLock, "pthread_mutex_lock") (mutex);
}

extern "C" int pthread_mutex_trylock (pthread_mutex_t* mutex) noexcept
{
    // Counts the attempt, whether or not the mutex is then obtained.
    if (watching)
        locks.fetch_add (1, std::memory_order_relaxed);
    return nextDefinition (nextTryLock, "pthread_mutex_trylock") (mutex);
}

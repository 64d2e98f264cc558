/* Keeps the shipped Linux programs loadable on C libraries older than the
   one they are built against (linked in by cmake/SorvelRuntime.cmake, with
   --wrap for each symbol below).

   - arc4random (glibc 2.36) is what the static C++ runtime's random_device
     calls when the build's C library has it; getrandom (glibc 2.25) gives the
     same kernel randomness.
   - hypot and hypotf got new symbol versions in glibc 2.35; the framework's
     geometry calls them. The earlier versions, still in every newer libm,
     compute the same distances to within an ulp. */
#include <errno.h>
#include <stdint.h>
#include <sys/random.h>

uint32_t __wrap_arc4random (void)
{
    uint32_t value = 0;
    unsigned char* bytes = (unsigned char*) &value;
    size_t filled = 0;

    while (filled < sizeof value)
    {
        const ssize_t got = getrandom (bytes + filled, sizeof value - filled, 0);

        if (got > 0)
            filled += (size_t) got;
        else if (got < 0 && errno != EINTR)
            break;
    }

    return value;
}

double sorvel_hypot_glibc_2_2_5 (double, double);
float sorvel_hypotf_glibc_2_2_5 (float, float);
__asm__ (".symver sorvel_hypot_glibc_2_2_5, hypot@GLIBC_2.2.5");
__asm__ (".symver sorvel_hypotf_glibc_2_2_5, hypotf@GLIBC_2.2.5");

double __wrap_hypot (double x, double y) { return sorvel_hypot_glibc_2_2_5 (x, y); }
float __wrap_hypotf (float x, float y) { return sorvel_hypotf_glibc_2_2_5 (x, y); }

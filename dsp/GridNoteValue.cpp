#include "GridNoteValue.h"

#include <cmath>
#include <cstdint>
#include <numeric>

namespace
{
bool isPowerOfTwo (std::int64_t n) { return n > 0 && (n & (n - 1)) == 0; }

std::string fraction (std::int64_t numerator, std::int64_t denominator)
{
    return std::to_string (numerator) + "/" + std::to_string (denominator);
}
} // namespace

std::string gridNoteValue (double beatsPerCycle, int columns)
{
    // Lengths are whole numbers of 1/48 quarter notes (1/32 dotted is
    // 9/48, 1/32 triplet 4/48), so a column is that many 1/(192 columns)
    // whole notes.
    constexpr double unitsPerBeat = 48.0;
    const double units = beatsPerCycle * unitsPerBeat;

    if (columns <= 0 || ! (units >= 1.0) || units > 1.0e9 || std::abs (units - std::round (units)) > 1.0e-6)
        return {};

    auto p = (std::int64_t) std::llround (units);
    auto q = (std::int64_t) unitsPerBeat * 4 * columns;
    const auto common = std::gcd (p, q);
    p /= common;
    q /= common;

    if (q == 1)
        return p == 1 ? "whole notes" : std::to_string (p) + " bars";

    if (p == 1 && isPowerOfTwo (q))
        return fraction (1, q) + " notes";

    // A dotted 1/n lasts 3/(2n); a triplet 1/n lasts 2/(3n).
    if (p == 3 && isPowerOfTwo (q) && q >= 2)
        return "dotted " + fraction (1, q / 2) + " notes";

    if (p == 1 && q % 3 == 0 && isPowerOfTwo (q / 3))
        return fraction (1, q * 2 / 3) + " triplets";

    return fraction (p, q) + " notes";
}

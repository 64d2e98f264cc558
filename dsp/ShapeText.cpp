/*
 * Turns shapes into text and back. Writing goes through writePoints, which scales each field to a
 * whole number of millionths and adds the kind only on request. Reading is one forward pass:
 * fromText moves a shared position through the text, readInteger advances it past each number, and
 * the separators are checked in between. Points gather in a local list, so the caller's shape is
 * touched only once the whole text has been accepted.
 */
#include "ShapeText.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace
{
constexpr double textScale = 1000000.0;

void appendField (std::string& out, float value)
{
    // A float times 10^6 is exact in double precision; llround rounds halves
    // away from zero.
    const long long scaled = std::llround (static_cast<double> (value) * textScale);

    // A 64-bit integer needs at most 20 characters with its sign, so the conversion cannot run out
    // of room. It writes no terminating NUL; result.ptr marks the end.
    char digits[24];
    const auto result = std::to_chars (digits, digits + sizeof (digits), scaled);
    out.append (digits, result.ptr);
}

constexpr bool isSpace (char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

constexpr bool isDigit (char c) noexcept
{
    return c >= '0' && c <= '9';
}

// Reads a decimal integer starting at `pos` the way strtol does: leading
// white space, an optional sign, then digits. Values beyond the 32-bit range
// saturate at the nearest limit. Returns false, leaving `pos` alone, when no
// digit follows; otherwise moves `pos` past the last digit.
bool readInteger (std::string_view text, std::size_t& pos, std::int32_t& value) noexcept
{
    // Works on a copy of the position so that a failed read leaves the caller's where it was.
    std::size_t p = pos;

    while (p < text.size() && isSpace (text[p]))
        ++p;

    bool negative = false;

    if (p < text.size() && (text[p] == '+' || text[p] == '-'))
    {
        negative = text[p] == '-';
        ++p;
    }

    const std::size_t firstDigit = p;
    // This is 2^31, the magnitude of the lowest 32-bit value, one more than the highest.
    constexpr std::int64_t maxMagnitude = std::int64_t (std::numeric_limits<std::int32_t>::max()) + 1;
    std::int64_t magnitude = 0;

    // Digits past saturation are still consumed, so an overlong number is read as one field and
    // the position ends after it. The magnitude never exceeds 10 * 2^31 + 9, well within 64 bits.
    for (; p < text.size() && isDigit (text[p]); ++p)
        if (magnitude <= maxMagnitude) // stop growing once saturated; no overflow
            magnitude = magnitude * 10 + (text[p] - '0');

    if (p == firstDigit)
        return false;

    // A magnitude of exactly 2^31 is the true minimum when negative, but is cut to 2^31 - 1 when
    // positive.
    if (negative)
        value = magnitude >= maxMagnitude ? std::numeric_limits<std::int32_t>::min()
                                          : static_cast<std::int32_t> (-magnitude);
    else
        value = magnitude >= maxMagnitude ? std::numeric_limits<std::int32_t>::max()
                                          : static_cast<std::int32_t> (magnitude);

    pos = p;
    return true;
}
} // namespace

namespace
{
std::string writePoints (const EnvelopeShape& shape, bool withKinds)
{
    std::string out;
    out.reserve (static_cast<std::size_t> (shape.getNumPoints()) * 24);

    for (const auto& p : shape.getPoints())
    {
        if (! out.empty())
            out += ';';

        appendField (out, p.x);
        out += ',';
        appendField (out, p.y);
        out += ',';
        appendField (out, p.curve);

        // A curve segment gets no fourth field even when kinds are wanted, since fromText assumes
        // curve when the field is absent.
        if (withKinds && p.kind != SegmentKind::curve)
        {
            out += ',';
            out += static_cast<char> ('0' + segmentKindNumber (p.kind));
        }
    }

    return out;
}
} // namespace

std::string toText (const EnvelopeShape& shape)
{
    return writePoints (shape, true);
}

std::string toPointsText (const EnvelopeShape& shape)
{
    return writePoints (shape, false);
}

bool fromText (EnvelopeShape& shape, std::string_view text)
{
    if (text.empty())
        return false;

    std::vector<EnvelopePoint> points;
    std::size_t pos = 0;

    for (;;)
    {
        float fields[3] {};

        for (int f = 0; f < 3; ++f)
        {
            std::int32_t n = 0;

            if (! readInteger (text, pos, n))
                return false;

            fields[f] = static_cast<float> (static_cast<double> (n) / textScale);

            // Only the first two fields demand a comma after them; one after the third announces a
            // kind.
            if (f < 2)
            {
                if (pos >= text.size() || text[pos] != ',')
                    return false;
                ++pos;
            }
        }

        auto kind = SegmentKind::curve;

        if (pos < text.size() && text[pos] == ',')
        {
            ++pos;
            std::int32_t n = 0;

            // A number outside 0..6 rejects the text here, before segmentKindFromNumber could turn
            // it into curve.
            if (! readInteger (text, pos, n) || ! isSegmentKindNumber (n))
                return false;

            kind = segmentKindFromNumber (n);
        }

        points.push_back ({ fields[0], fields[1], fields[2], kind });

        // Testing for the end first keeps the next read of text[pos] in bounds.
        if (pos == text.size())
            break;

        if (text[pos] != ';')
            return false;

        ++pos;

        // Accepts one closing ";". A second one would start another point and fail in readInteger
        // for want of a digit.
        if (pos == text.size())
            break;
    }

    if (points.size() < 2)
        return false;

    shape = EnvelopeShape (std::move (points));
    return true;
}

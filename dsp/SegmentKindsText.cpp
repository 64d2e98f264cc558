/*
 * Writes the kinds of a shape's segments as a list of digits and puts such a list back onto a
 * shape. The points themselves are not stored, so the list fits only a shape with the same number
 * of points.
 */
#include "SegmentKindsText.h"

#include <cstddef>

std::string toKindsText (const EnvelopeShape& shape)
{
    bool anyKind = false;

    for (const auto& p : shape.getPoints())
        anyKind = anyKind || p.kind != SegmentKind::curve;

    if (! anyKind)
        return {};

    std::string out;
    out.reserve (static_cast<std::size_t> (shape.getNumPoints()) * 2);

    for (const auto& p : shape.getPoints())
    {
        if (! out.empty())
            out += ',';
        // One character is enough because kind numbers stay below 10.
        out += static_cast<char> ('0' + segmentKindNumber (p.kind));
    }

    return out;
}

bool applyKindsText (EnvelopeShape& shape, std::string_view text)
{
    const auto count = static_cast<std::size_t> (shape.getNumPoints());

    // "d,d,...,d": 2 count - 1 characters, digits at even places.
    if (text.size() != 2 * count - 1)
        return false;

    // The whole text is checked before any kind is set, so a rejected text changes nothing.
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];

        if (i % 2 == 1 ? c != ',' : ! (c >= '0' && c < static_cast<char> ('0' + numSegmentKinds)))
            return false;
    }

    for (std::size_t i = 0; i < count; ++i)
        shape.setPointKind (static_cast<int> (i), segmentKindFromNumber (text[2 * i] - '0'));

    return true;
}

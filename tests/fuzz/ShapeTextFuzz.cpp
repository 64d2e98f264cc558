// libFuzzer target for the shape text reader. Any byte string goes in; the
// reader must either refuse it and leave the shape exactly as it was, or
// produce a shape that keeps every invariant and survives a write/read cycle.
//
// The same bytes also go to the reader of the saved state's kinds text,
// applied to the shape that was read (or to the untouched one).
//
//   clang++ -std=c++17 -fsanitize=fuzzer,address,undefined -I dsp \
//       tests/fuzz/ShapeTextFuzz.cpp dsp/EnvelopeShape.cpp dsp/ShapeCurve.cpp \
//       dsp/SegmentLaw.cpp dsp/SegmentKindsText.cpp dsp/ShapePresets.cpp \
//       dsp/ShapeText.cpp -o shapefuzz
//   ./shapefuzz tests/fuzz/corpus/shape_text

#include "SegmentKindsText.h"
#include "ShapePresets.h"
#include "ShapeText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace
{
void check (bool condition)
{
    if (! condition)
        std::abort();
}

void checkInvariants (const EnvelopeShape& shape)
{
    const auto& pts = shape.getPoints();
    check (pts.size() >= 2);
    check (pts.front().x == 0.0f && pts.back().x == 1.0f);

    for (std::size_t i = 0; i < pts.size(); ++i)
    {
        const auto& p = pts[i];
        check (p.x >= 0.0f && p.x <= 1.0f);
        check (p.y >= 0.0f && p.y <= 1.0f);
        check (p.curve >= -1.0f && p.curve <= 1.0f);
        check (isSegmentKindNumber (segmentKindNumber (p.kind)));
        check (i == 0 || p.x >= pts[i - 1].x);
    }

    for (float x : { 0.0f, 0.25f, 0.5f, 0.999f, 1.0f })
    {
        const float v = shape.evaluate (x);
        check (v >= -1e-6f && v <= 1.0f + 1e-6f);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // The view covers exactly the fuzzer's bytes: no terminator follows them.
    const std::string_view text (reinterpret_cast<const char*> (data), size);

    const EnvelopeShape before = makePresetShape (8);
    EnvelopeShape shape = before;

    // The kinds text reader: it fits the shape's points exactly, or changes nothing.
    const auto checkKinds = [text] (EnvelopeShape target)
    {
        const EnvelopeShape untouched = target;

        if (applyKindsText (target, text))
        {
            check (text.size() == 2 * (std::size_t) target.getNumPoints() - 1);
            check (toKindsText (target).empty() || toKindsText (target) == text);
            checkInvariants (target);
        }
        else
        {
            check (target == untouched);
        }
    };

    if (! fromText (shape, text))
    {
        check (shape == before);
        checkKinds (shape);
        return 0;
    }

    checkKinds (shape);

    checkInvariants (shape);

    const std::string written = toText (shape);
    EnvelopeShape again = before;
    check (fromText (again, written));
    check (again.getNumPoints() == shape.getNumPoints());
    check (toText (again) == written);

    // The state's split form (points, then kinds) gives the same shape back.
    EnvelopeShape split = before;
    check (fromText (split, toPointsText (shape)));
    if (const auto kinds = toKindsText (shape); ! kinds.empty())
        check (applyKindsText (split, kinds));
    check (toText (split) == written);
    return 0;
}

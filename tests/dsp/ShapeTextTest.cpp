#include "ShapePresets.h"
#include "ShapeTestSupport.h"
#include "ShapeText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <string_view>
#include <vector>

using namespace std::string_view_literals;

namespace
{
using Points = std::vector<EnvelopePoint>;

EnvelopeShape shapeOf (Points points) { return EnvelopeShape (std::move (points)); }

// A shape that differs from everything read below, to show that a failed read leaves it alone.
EnvelopeShape sentinel() { return makePresetShape (8); }
} // namespace

// ------------------------------------------------------------------ toText

TEST (ShapeTextWrite, KnownForms)
{
    EXPECT_EQ (toText (makeDefaultShape()), "0,1000000,0;1000000,1000000,0");
    EXPECT_EQ (toText (makePresetShape (3)), "0,0,-450000;600000,1000000,0;1000000,1000000,0");
    EXPECT_EQ (toText (shapeOf ({ { 0.0f, 1.0f, 0.0f }, { 0.03f, 0.0f, -0.45f }, { 1.0f, 1.0f, 1.0f } })),
               "0,1000000,0;30000,0,-450000;1000000,1000000,1000000");
}

TEST (ShapeTextWrite, KindsAreAFourthFieldWrittenOnlyWhenNotCurve)
{
    const auto shape = shapeOf ({ { 0.0f, 0.2f, 0.3f, SegmentKind::stairs }, { 0.25f, 1.0f, 0.0f, SegmentKind::curve },
                                  { 0.5f, 0.0f, -0.5f, SegmentKind::pulse }, { 0.75f, 0.5f, 1.0f, SegmentKind::sine },
                                  { 1.0f, 1.0f, 0.0f, SegmentKind::hold } });
    EXPECT_EQ (toText (shape), "0,200000,300000,3;250000,1000000,0;500000,0,-500000,4;750000,500000,1000000,6;1000000,1000000,0,1");
    EXPECT_EQ (toPointsText (shape), "0,200000,300000;250000,1000000,0;500000,0,-500000;750000,500000,1000000;1000000,1000000,0");
    EXPECT_EQ (toPointsText (makePresetShape (3)), toText (makePresetShape (3)));

    // Every kind reads back as itself; a fourth field 0 is curve, read like any other field.
    for (int number = 0; number < numSegmentKinds; ++number)
    {
        auto withKind = shape;
        withKind.setPointKind (2, segmentKindFromNumber (number));
        EnvelopeShape read;
        ASSERT_TRUE (fromText (read, toText (withKind)));
        EXPECT_EQ (read.getPoint (2).kind, segmentKindFromNumber (number));
        EXPECT_EQ (toText (read), toText (withKind));
    }

    EnvelopeShape read;
    ASSERT_TRUE (fromText (read, "0,1000000,0,0;1000000,1000000,0, +2;"));
    EXPECT_EQ (toText (read), "0,1000000,0;1000000,1000000,0,2");
}

TEST (ShapeTextWrite, RoundsHalvesAwayFromZeroWithoutNegativeZero)
{
    // k / 128 with odd k is exact in binary and lands on .5 when scaled by 10^6.
    EXPECT_EQ (toText (shapeOf ({ { 0.0f, 0.0078125f, -0.0078125f }, { 1.0f, 0.0234375f, 0.0234375f } })),
               "0,7813,-7813;1000000,23438,23438");

    // Values that round to zero are written "0", never "-0".
    EXPECT_EQ (toText (shapeOf ({ { 0.0f, 0.0000004f, -0.0000004f }, { 1.0f, 0.0f, -0.0f } })),
               "0,0,0;1000000,0,0");

    // Last digit rounding of values that are not exactly representable.
    EXPECT_EQ (toText (shapeOf ({ { 0.0f, 0.1234565f, -0.3333333f }, { 1.0f, 0.9999996f, 0.0000015f } })),
               "0,123457,-333333;1000000,1000000,2");
}

// ----------------------------------------------------------------- fromText

TEST (ShapeTextRead, AcceptedForms)
{
    struct Case { std::string_view text; const char* expected; };

    const Case cases[] = {
        { "0,1000000,0;1000000,1000000,0", "0,1000000,0;1000000,1000000,0" },
        { "0,1000000,0;1000000,1000000,0;", "0,1000000,0;1000000,1000000,0" },     // one final ";"
        { "0, 1000000, 0;1000000,1000000,0", "0,1000000,0;1000000,1000000,0" },   // space before a number
        { " \t\n\v\f\r0,+1000000,-0;\n1000000,1000000,0", "0,1000000,0;1000000,1000000,0" },
        { "0000,0001000000,0;1000000,1000000,0", "0,1000000,0;1000000,1000000,0" }, // leading zeros
        // Repaired: y and curve clamped, sorted by x, ends pinned.
        { "500000,2000000,0;200000,0,3000000", "0,0,1000000;1000000,1000000,0" },
        { "0,500000,0;700000,250000,0;300000,750000,0;1000000,0,0",
          "0,500000,0;300000,750000,0;700000,250000,0;1000000,0,0" },
        { "100000,-5,0;900000,5,0", "0,0,0;1000000,5,0" },
        // Beyond 32 bits a number saturates; it does not wrap around.
        { "0,0,4295467296;1000000,0,-4295467296", "0,0,1000000;1000000,0,-1000000" },
        { "0,0,18446744073709551617;1000000,0,-18446744073709551617", "0,0,1000000;1000000,0,-1000000" },
        { "0,0,2147483647;1000000,0,-2147483648", "0,0,1000000;1000000,0,-1000000" },
        { "0,0,999999;1000000,0,-999999", "0,0,999999;1000000,0,-999999" },
        // Fractions below 1 / 10^6 survive the read as floats and round on writing.
        { "0,1,0;1000000,999999,0", "0,1,0;1000000,999999,0" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EnvelopeShape shape = sentinel();
        ASSERT_TRUE (fromText (shape, c.text));
        EXPECT_TRUE (isValidShape (shape));
        EXPECT_EQ (toText (shape), c.expected);
    }

    EnvelopeShape shape = sentinel();
    ASSERT_TRUE (fromText (shape, "500000,2000000,0;200000,0,3000000"));
    EXPECT_EQ (shape, shapeOf ({ { 0.0f, 0.0f, 1.0f }, { 1.0f, 1.0f, 0.0f } }));
}

TEST (ShapeTextRead, RejectedFormsLeaveTheShapeUntouched)
{
    const std::string_view cases[] = {
        "",
        "0,1000000,0",                          // one point
        "0,1000000,0;",
        "0,1000000;1000000,1000000,0",          // missing field
        "0,1000000,0;1000000,1000000",
        "0,1000000,0;1000000,1000000,",
        "0 ,1000000,0;1000000,1000000,0",       // space before a separator
        "0,1000000 ,0;1000000,1000000,0",
        "0,1000000,0 ;1000000,1000000,0",
        "0,1000000,0;1000000,1000000,0 ",       // trailing space
        "0,1000000,0;1000000,1000000,0\n",
        "0,1000000,0;1000000,1000000,0; ",      // text goes on after the final ";"
        "0,1000000,0;1000000,1000000,0;;",
        "0,1000000,0;;1000000,1000000,0",
        ";0,1000000,0;1000000,1000000,0",
        ";",
        ",,;,,",
        " ",
        "0,,0;1000000,1000000,0",               // empty field
        "-,1000000,0;1000000,1000000,0",        // sign without digits
        "+ 1,1000000,0;1000000,1000000,0",      // space after a sign
        "0x10,1000000,0;1000000,1000000,0",
        "0.5,1000000,0;1000000,1000000,0",
        "1e6,1000000,0;1000000,1000000,0",
        "0,1000000,0,0,0;1000000,1000000,0",    // five fields
        "0,1000000,0,7;1000000,1000000,0",      // a kind without a number
        "0,1000000,0,-1;1000000,1000000,0",
        "0,1000000,0,4294967299;1000000,1000000,0",
        "0,1000000,0,;1000000,1000000,0",       // empty kind
        "0,1000000,0,3 ;1000000,1000000,0",
        "0;1000000;0;1000000;1000000;0",
        "0,1000000,0\0;1000000,1000000,0"sv,    // NUL byte is not a separator
        "\0"sv,
        "0,1000000,0|1000000,1000000,0",
        "\xef\xbb\xbf" "0,1000000,0;1000000,1000000,0", // byte order mark
    };

    for (const auto& text : cases)
    {
        SCOPED_TRACE (testing::Message() << '"' << std::string (text) << '"');
        EnvelopeShape shape = sentinel();
        EXPECT_FALSE (fromText (shape, text));
        EXPECT_EQ (shape, sentinel());
    }
}

TEST (ShapeTextRead, StopsAtTheEndOfTheView)
{
    // Bytes just past the view must not be read: the text need not be NUL-terminated.
    const std::string buffer = "0,1000000,0;1000000,1000000,77;";
    EnvelopeShape shape;

    ASSERT_TRUE (fromText (shape, std::string_view (buffer.data(), buffer.size() - 2)));
    EXPECT_EQ (toText (shape), "0,1000000,0;1000000,1000000,7");

    // A view ending inside a point fails, although the buffer goes on with a valid tail.
    shape = sentinel();
    EXPECT_FALSE (fromText (shape, std::string_view (buffer.data(), buffer.size() - 6)));
    EXPECT_EQ (shape, sentinel());

    // An exact-size heap copy lets the address sanitizer catch any read past the end.
    const std::vector<char> exact (buffer.begin(), buffer.end() - 1);
    ASSERT_TRUE (fromText (shape, std::string_view (exact.data(), exact.size())));
    EXPECT_EQ (toText (shape), "0,1000000,0;1000000,1000000,77");
}

TEST (ShapeTextRead, LargeInputs)
{
    // A million points (all at x = 0.5, between two ends), a number of a million
    // digits and a million separators.
    std::string many = "0,0,0;";
    many.reserve (20000000);
    for (int i = 0; i < 1000000; ++i)
        many += "500000,500000,0;";
    many += "1000000,1000000,0";

    EnvelopeShape shape;
    ASSERT_TRUE (fromText (shape, many));
    ASSERT_EQ (shape.getNumPoints(), 1000002);
    EXPECT_TRUE (isValidShape (shape));
    EXPECT_EQ (shape.evaluate (0.25f), 0.25f);
    EXPECT_EQ (shape.evaluate (0.5f), 0.5f);
    EXPECT_EQ (shape.evaluate (0.75f), 0.75f);
    EXPECT_TRUE (toText (shape) == many);

    const std::string longNumber = "0,0,0;1000000,0," + std::string (1000000, '9');
    ASSERT_TRUE (fromText (shape, longNumber));
    EXPECT_EQ (shape.getPoint (1).curve, 1.0f);

    shape = sentinel();
    EXPECT_FALSE (fromText (shape, std::string (1000000, ';')));
    EXPECT_FALSE (fromText (shape, std::string (1000000, ' ')));
    EXPECT_FALSE (fromText (shape, many + ";;")); // fails only at its very end
    EXPECT_TRUE (shape == sentinel());
}

// -------------------------------------------------------- randomised runs

TEST (ShapeTextRoundTrip, RandomShapesSurviveWithinOneMillionth)
{
    std::mt19937 rng (20240611);
    std::uniform_int_distribution<int> count (2, 40);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    std::uniform_int_distribution<int> pick (0, 9);

    for (int round = 0; round < 3000; ++round)
    {
        Points pts (static_cast<size_t> (count (rng)));
        for (auto& p : pts)
        {
            // Now and then values on the edges, tiny ones or a repeated x.
            const int kind = pick (rng);
            p.x = kind == 0 ? 0.0f : kind == 1 ? 1.0f : unit (rng);
            p.y = kind == 2 ? 1e-7f : unit (rng);
            p.curve = kind == 3 ? -1.0f : kind == 4 ? 1.0f : unit (rng) * 2.0f - 1.0f;
            if (kind == 5 && &p != &pts.front())
                p.x = (&p)[-1].x;
            p.kind = pick (rng) < 5 ? SegmentKind::curve : segmentKindFromNumber (pick (rng) % numSegmentKinds);
        }

        const EnvelopeShape original (pts);
        const std::string text = toText (original);

        EnvelopeShape copy;
        ASSERT_TRUE (fromText (copy, text)) << text;
        ASSERT_EQ (copy.getNumPoints(), original.getNumPoints()) << text;

        for (int i = 0; i < original.getNumPoints(); ++i)
        {
            const auto& a = original.getPoint (i);
            const auto& b = copy.getPoint (i);
            ASSERT_NEAR (a.x, b.x, 1e-6f) << text;
            ASSERT_NEAR (a.y, b.y, 1e-6f) << text;
            ASSERT_NEAR (a.curve, b.curve, 1e-6f) << text;
            ASSERT_EQ (a.kind, b.kind) << text;
        }

        // A shape that was read back writes the same text again.
        ASSERT_EQ (toText (copy), text);
    }
}

TEST (ShapeTextRobustness, GarbageNeverBreaksAShape)
{
    std::mt19937 rng (7);
    const std::string alphabet = "0123456789,,,;;;-+ \t\n";
    const std::string seeds[] = { toText (makePresetShape (0)), toText (makePresetShape (8)),
                                  "0,1000000,0;1000000,1000000,0;", "9999999999,-2147483649,+1;0,0,0",
                                  "0,0,300000,3;500000,1000000,-1000000,6;1000000,0,0,1" };

    std::uniform_int_distribution<int> byte (0, 255);
    std::uniform_int_distribution<size_t> length (0, 120);
    std::uniform_int_distribution<int> mode (0, 2);

    int accepted = 0;

    for (int round = 0; round < 30000; ++round)
    {
        std::string text;

        switch (mode (rng))
        {
            case 0: // random bytes
                for (size_t n = length (rng); n > 0; --n)
                    text += static_cast<char> (byte (rng));
                break;

            case 1: // characters of the format in random order
                for (size_t n = length (rng); n > 0; --n)
                    text += alphabet[static_cast<size_t> (byte (rng)) % alphabet.size()];
                break;

            default: // a valid text with a few edits
                text = seeds[static_cast<size_t> (byte (rng)) % std::size (seeds)];
                for (int edits = 1 + byte (rng) % 4; edits > 0; --edits)
                {
                    const size_t at = text.empty() ? 0 : static_cast<size_t> (byte (rng)) % text.size();
                    const char c = byte (rng) % 2 ? alphabet[static_cast<size_t> (byte (rng)) % alphabet.size()]
                                                  : static_cast<char> (byte (rng));
                    switch (byte (rng) % 3)
                    {
                        case 0: text.insert (at, 1, c); break;
                        case 1: if (! text.empty()) text.erase (at, 1); break;
                        default: if (! text.empty()) text[at] = c; break;
                    }
                }
                break;
        }

        // Read from an exact-size heap buffer so that any overread is caught under the sanitizer.
        const std::vector<char> bytes (text.begin(), text.end());
        EnvelopeShape shape = sentinel();

        if (fromText (shape, std::string_view (bytes.data(), bytes.size())))
        {
            ++accepted;
            ASSERT_TRUE (isValidShape (shape)) << text;

            // Whatever was accepted writes a text that reads back to the same shape.
            EnvelopeShape again;
            ASSERT_TRUE (fromText (again, toText (shape)));
            ASSERT_EQ (toText (again), toText (shape));
        }
        else
        {
            ASSERT_EQ (shape, sentinel()) << text;
        }
    }

    EXPECT_GT (accepted, 100); // the run reaches the accepting paths, not only the early failures
}

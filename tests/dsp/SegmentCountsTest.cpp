/*
 * Checks how tension, count and mouse travel relate for the repeating segment kinds, and which
 * kinds have a count or a tension at all. Tensions are tested as a round trip: one is chosen for a
 * count, and segmentCount must turn it back into that count. The drag and the kinds run over
 * tables of cases instead.
 */
#include "SegmentCounts.h"
#include "SegmentLaw.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
TEST (SegmentCounts, EveryCountHasATensionThatGivesItBack)
{
    for (int count = SegmentCounts::fewest; count <= SegmentCounts::most; ++count)
    {
        const auto tension = SegmentCounts::tensionFor (count);
        EXPECT_GE (tension, -1.0f) << count;
        EXPECT_LE (tension, 1.0f) << count;
        // The tension has to land close enough for the law's rounding to return the count: 16
        // comes from 0.5, as 8 * 2^(2 * 0.5) = 16.
        EXPECT_EQ (segmentCount (tension), count);
    }

    // The ends and the middle of the law's table; counts outside are held.
    EXPECT_EQ (SegmentCounts::tensionFor (2), -1.0f);
    EXPECT_EQ (SegmentCounts::tensionFor (8), 0.0f);
    EXPECT_EQ (SegmentCounts::tensionFor (32), 1.0f);
    EXPECT_EQ (SegmentCounts::tensionFor (0), -1.0f);
    EXPECT_EQ (SegmentCounts::tensionFor (1000), 1.0f);
}

TEST (SegmentCounts, TheDragLadderHoldsThePowersOfTwoFourTimesLonger)
{
    // Rungs of 6 px, the powers of two 24 px; a drag starts mid-rung.
    struct Case
    {
        int start;
        float pixels;
        int expected;
    };

    // Upwards from 8, half its rung is 12 px and 9 to 15 take 7 * 6 = 42 px, so 16 begins at 54 px
    // and lasts until 78. Starts outside 2 to 32 are held to that range. An infinite drag keeps
    // the count, unlike a merely huge one, which runs to the end.
    const Case cases[] = {
        { 8, 0.0f, 8 },     { 8, 11.9f, 8 },     { 8, 12.1f, 9 },    { 8, -12.1f, 7 },
        { 8, 17.9f, 9 },    { 8, 18.1f, 10 },    { 8, 53.9f, 15 },   { 8, 54.1f, 16 },
        { 8, 77.9f, 16 },   { 8, 78.1f, 17 },    { 8, 1000.0f, 32 }, { 8, -1000.0f, 2 },
        { 8, -30.1f, 4 },   { 8, -53.9f, 4 },    { 8, -54.1f, 3 },   { 8, -60.1f, 2 },
        { 9, 3.1f, 10 },    { 9, -3.1f, 8 },     { 9, -26.9f, 8 },   { 9, -27.1f, 7 },
        { 32, 50.0f, 32 },  { 2, -50.0f, 2 },    { 40, 0.0f, 32 },   { -3, 0.0f, 2 },
        { 8, std::numeric_limits<float>::quiet_NaN(), 8 },
        { 8, std::numeric_limits<float>::infinity(), 8 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (SegmentCounts::countAfterDrag (c.start, c.pixels), c.expected)
            << "from " << c.start << " by " << c.pixels << " px";
}

TEST (SegmentCounts, OnlyTheRepeatingKindsCountAndOnlyHoldHasNoTension)
{
    const struct
    {
        SegmentKind kind;
        bool counted, tension;
        const char* noun;
    } kinds[] = {
        { SegmentKind::curve, false, true, "" },        { SegmentKind::hold, false, false, "" },
        { SegmentKind::sCurve, false, true, "" },       { SegmentKind::stairs, true, true, "steps" },
        { SegmentKind::pulse, true, true, "pulses" },   { SegmentKind::triangle, true, true, "triangles" },
        { SegmentKind::sine, true, true, "cycles" },
    };

    for (const auto& k : kinds)
    {
        EXPECT_EQ (SegmentCounts::isCounted (k.kind), k.counted) << segmentKindNumber (k.kind);
        EXPECT_EQ (SegmentCounts::hasTension (k.kind), k.tension) << segmentKindNumber (k.kind);
        // Kinds without a count give an empty string, not null; the characters are compared, not
        // the pointers.
        EXPECT_STREQ (SegmentCounts::countNoun (k.kind), k.noun);
    }
}
} // namespace
